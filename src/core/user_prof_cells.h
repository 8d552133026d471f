#pragma once
// Names of the UserProf rows and columns. A row is one account profile; what a column holds
// depends on the kind of profile, so each kind has its own column names. The configuration
// file stores the table by number ("-=-UserProf"), so the names never change what is stored.
#include <cstddef>

namespace zvl {

namespace UserProfRow {
enum Row : int {
  RetrievalFirst = 0,  // 0 to 14: mail retrieval (POP3)
  RetrievalLast = 14,
  SendFirst = 15,  // 15 to 29: send (SMTP)
  SendLast = 29,
  UnixSend = 30,   // delivery to a local mailbox
  NewsFirst = 31,  // 31 to 45: news (NNTP)
  NewsLast = 45,
};
}  // namespace UserProfRow

// Columns every kind shares.
namespace UserProfCol {
enum Col : std::size_t { Enabled = 0, Password = 8 };  // Password: retrieval and news, scrambled
}  // namespace UserProfCol

namespace RetrievalCol {
enum Col : std::size_t {
  Enabled = 0,
  Automatic = 1,
  DeleteOnServer = 2,  // 1: each retrieved message is deleted on the server
  FolderMode = 3,      // anything but "False": Target is a folder, else a mailbox file
  Name = 5,
  Server = 6,
  UserName = 7,
  Password = 8,
  Interval = 9,  // minutes, at least 5
  Target = 10,
  WantedLines = 11,    // the wanted-message filter's lines (WantedFilter 2)
  ExcludeLines = 12,   // the exclusion filter's lines
  WantedFilter = 13,   // 0 all, 1 PGP messages only, 2 messages matching WantedLines
  ExcludeAction = 14,  // 0 none, 1 leave matching messages on the server, 2 delete them there
  SizeLimitOn = 15,
  SizeLimit = 16,
};
}  // namespace RetrievalCol

namespace SendCol {
enum Col : std::size_t {
  Enabled = 0,
  Name = 1,
  Server = 2,
  From = 3,
  ReplyTo = 4,
  EnvelopeSender = 5,
  DefaultProfile = 7,  // in the first send row only: the number of the default send profile
};
}  // namespace SendCol

namespace UnixCol {
enum Col : std::size_t {
  Enabled = 0,
  FolderMode = 1,  // "True": Output is a folder, else a mailbox file
  Addresses = 3,   // the addresses delivered locally, one a line
  Output = 4,
  From = 5,
};
}  // namespace UnixCol

namespace NewsCol {
enum Col : std::size_t {
  Enabled = 0,
  Automatic = 1,  // 1: retrieved every Interval minutes
  FullRetrieval = 2,
  FolderMode = 3,
  Name = 5,
  Server = 6,  // "host" or "host:port"
  UserName = 7,
  Password = 8,
  Interval = 9,
  Target = 10,
  Newsgroups = 11,   // one a line
  FilterFirst = 12,  // 12 and 13: filters (may name "esub:")
  SaveList = 12,
  DontSaveList = 13,
  LinesMin = 14,
  LinesMax = 15,  // empty: no maximum
};
}  // namespace NewsCol

}  // namespace zvl
