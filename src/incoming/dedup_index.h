#pragma once
// A duplicate index of the mail folder ("ZVL2NYM.IDX" for nym mail, "ZVL2NEWS.IDX" for news):
// plain text with CR LF line ends, a sequence of blocks, each the line "---", the line
// "#yyyy-mm-dd hh:nn:ss#" (when the block was appended) and one id a line. A block whose date
// line is not a date counts as written at date 0. Older indexes may hold two "---" lines in a
// row (an emptied copy followed by an append); the reader passes over a "---" where it expects
// a date line, so no block of such a file is lost.
#include <functional>
#include <string>

namespace zvl {

class DedupIndex {
 public:
  // `path` the index file; blocks `retentionDays` old or older are dropped when pruning;
  // `keepDateCell` the KeepDate cell holding the time of the last pruning.
  DedupIndex(std::string path, int retentionDays, int keepDateCell);

  // True when `id` (case counts) is a line of a block of the index. Prunes the
  // index on the way when the last pruning is more than a day ago: the current blocks are
  // written as a complete new copy (never ending in a "---" that no block follows) that
  // replaces the index; then the KeepDate cell is set to now. A missing index holds nothing.
  // `error` gets the system's description when the index exists and cannot be read.
  bool Contains(const std::string& id, std::string& error);

  // One pass over the index: `seen` gets every id line of every current block (younger than
  // the retention), in file order; an old block not yet pruned counts for nothing here.
  // Prunes as Contains does.
  void ForEachCurrentId(const std::function<void(const std::string&)>& seen, std::string& error);

  // Appends one block dated now holding `ids` (each already followed by CR LF). The index is
  // replaced by a complete new copy. False, with the description in `error`, on failure.
  bool Append(const std::string& ids, std::string& error);
  // Adds `ids` to the index's last block (the one this writer began with Append), so that a
  // block can be written id by id; an index that does not exist yet gets a new block.
  bool AppendToLastBlock(const std::string& ids, std::string& error);

  // The date line of a block: "#yyyy-mm-dd hh:nn:ss#".
  static std::string DateLine(double date);

 private:
  // Every id line of every block, with whether its block is current; prunes on the way.
  void Scan(const std::function<void(const std::string&, bool current)>& seen, std::string& error);
  bool Write(const std::string& ids, bool newBlock, std::string& error);
  std::string path_;
  int retentionDays_;
  int keepDateCell_;
};

}  // namespace zvl
