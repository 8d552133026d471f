#pragma once
// The reply blocks of the nym registry as the decryption pass uses them: their tags route
// decrypted mail, their passphrases decrypt the conventional layers, most recently used first.
#include <string>
#include <vector>

namespace zvl {

struct ReplyBlockEntry {
  std::string Tag;          // the "Tag:" value up to its first blank; "" when none
  std::string Destination;  // the "Folder:" folder (ReplyBlockFolder), "file:" + the "File:"
                            // value, or ""
  double LastUsed = 0;      // the later of "Created:" and "Used:"; 0 when neither is a date
  std::vector<std::string> Passphrases;  // slot 0 first, exactly as written
};

// The entries of one cycle of the pass, in the order they were read, with the flag of every
// entry that routed a message in this cycle (stamped at the cycle's end).
struct ReplyBlockTable {
  static constexpr std::size_t kMaxEntries = 2001;
  std::vector<ReplyBlockEntry> Entries;
  std::vector<bool> Matched;
};

// Reads every record of Nyms (column 1, then 2; rows up to the first empty account address)
// under NymRegistryLock. A record text with no "---block" marker gets one put in front in the
// registry itself, so it reads as one block. False (after the log entry with language text
// 530, the queue dropped) when the registry cannot be read.
bool LoadReplyBlockTable(ReplyBlockTable& table);

// Sorts order[first..last] so that dates[order[k]] falls as k rises; equal dates keep their
// order.
void SortByDateDescending(int first, int last, const std::vector<double>& dates,
                          std::vector<int>& order);

// Stamps the "Used:" line of the first record of every matched tag with the current time
// ("dd-mmm-yyyy hh:nn", English month names). True when a registry text was rewritten; the
// caller clears NymTagCache and NymRegistryLock and saves the settings. An error is logged
// (language text 532); stamps made before it stay.
bool MarkReplyBlocksUsed(const ReplyBlockTable& table);

// The folder a reply block's "Folder:" value names (trimmed): an absolute path as it stands, a
// plain name ("Zorro") or a relative path inside the mail folder Cnf(4,0), where the nym book's
// Decrypt To list offers them and the viewer shows them.
std::string ReplyBlockFolder(const std::string& value);

// The stamp form of a date: "07-Mar-2001 09:05".
std::string UsedStamp(double date);

}  // namespace zvl
