#pragma once
// What a retrieval that deletes on the server has filed in the current connection. A POP3
// server removes the messages marked with DELE only when QUIT ends the session, so a run cut
// before then (a kill, a crash, a dropped line) finds every message of the run on the server
// again. The record says which of them are filed already: each message's key is noted before
// its DELE, the next run deletes a message with a noted key without filing it again, and the
// record goes once the server has answered QUIT with +OK.
//
// The record of an account lies in the notes folder as "POP3-<16 hex digits>.UID", the digits
// a digest of the server and user name, so no profile text can reach into a path. It is
// appended to, a line and a flush at a time; a line counts only when whole.
//
// A message's filing becomes final in one step (the rename of a new message file, the removal
// of a mailbox append's length note), and a kill may fall just before or just after it, so a
// filing is noted in two lines: "pending" before that step, with what shows whether it
// happened (the message file's name; the mailbox, its identity, the span the append covers
// and a digest of its bytes), and "filed" after it. The next run settles a pending line by
// looking.
#include <cstddef>
#include <filesystem>
#include <map>
#include <string>

namespace zvl {

class RetrievedRecord {
 public:
  // Most messages one record holds; a run that reaches it ends its profile early (QUIT then
  // empties the record, and the rest comes next time).
  static constexpr std::size_t kMaxEntries = 20000;

  // Opens the record of the account, settles what a cut run left pending and writes the
  // settled record back. Without a data folder there is no record (Active is false). False,
  // with the reason, when the record cannot be read back or written.
  bool Load(const std::string& server, const std::string& user, std::string& error);
  bool Active() const { return !file_.empty(); }
  bool Full() const { return Active() && entries_ >= kMaxEntries; }
  // True when a cut run filed a message with this key; the entry is used up, so of two
  // messages with one key the second is filed.
  bool TakeFiledBefore(const std::string& key);
  // Before the step that makes a filing final: a new message file that gets the name `path`.
  bool NoteNewFile(const std::string& key, const std::string& path, std::string& error);
  // Before the step that makes a filing final: an append to `mailbox` that began at `from`
  // (its bytes flushed).
  bool NoteAppend(const std::string& key, const std::string& mailbox, long long from,
                  std::string& error);
  // After the step: the message is filed, its DELE may go.
  bool NoteFiled(const std::string& key, std::string& error);
  // The server has answered QUIT with +OK: the messages are gone, and so is the record.
  void Clear();

  // The digest the record keeps of a file's bytes from `from` to `to` (a mailbox append).
  static bool SpanDigest(const std::string& path, long long from, long long to, std::string& id,
                         std::string& digest);

 private:
  bool Append(const std::string& line, std::string& error);
  std::filesystem::path file_;
  std::string account_;                // the account line's text
  std::map<std::string, int> before_;  // keys filed by cut runs, with their count
  std::size_t entries_ = 0;
};

// The key of a message the server names no unique id for: its size and a digest of its bytes.
class ContentKey {
 public:
  void Reset();
  void Add(const std::string& bytes);
  std::string Key() const;

 private:
  std::string digest_;
  long long size_ = 0;
};

}  // namespace zvl
