/*
 * Runs one retrieval job: it visits the due POP3 profiles in turn, logs in and brings the waiting
 * messages into new files or onto the end of a mailbox. A wanted message is transferred, committed
 * to disk, marked for deletion where the profile asks for it, and then classified and queued. QUIT
 * makes the deletions final, and until it succeeds a record of what was filed keeps a later run
 * from storing a message twice. Window events are pumped between steps, so an abort can come in
 * the middle; the loops notice it through RetrievalAbort, MessageFailed or a cancelled transfer.
 */
#include "mail/retrieve_mail.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <vector>

#include "core/cnf_cells.h"
#include "core/header_filter.h"
#include "core/language.h"
#include "core/main_window.h"
#include "core/main_window_log.h"
#include "core/markers.h"
#include "core/pdata_cells.h"
#include "core/program_clock.h"
#include "core/program_data.h"
#include "core/state.h"
#include "core/user_prof_cells.h"
#include "core/util_file.h"
#include "core/util_text.h"
#include "incoming/received_move.h"
#include "incoming/viewer_command.h"
#include "mainwin/scheduler.h"
#include "nym/message_classify.h"
#include "pgp/decrypt_queue.h"
#include "platform/files.h"
#include "stats/refresh_seams.h"

namespace zvl {

namespace {

constexpr int kLogRetrieval = 2;
constexpr int kKeepDateFirstMail = 20;
constexpr int kHeaderLines = 15;
constexpr int kBlock = 1024;
constexpr int kMaxFilterLines = 201;
constexpr int kRetries = 2;
const char kIndent[] = "      ";
const char kArmour[] = "-----BEGIN PGP";
constexpr std::size_t kMaxUniqueId = 70;

std::string& Cell(int p, std::size_t c) { return St().UserProf[static_cast<std::size_t>(p)][c]; }
long Num(int p, std::size_t c) { return std::lround(SafeVal(Cell(p, c))); }
// A number joined into a text: decimal digits after one blank.
std::string Blank(long n) { return (n >= 0 ? " " : "") + std::to_string(n); }
bool Aborted() { return St().incoming.RetrievalAbort; }
bool IsConnected() { return St().pgp.connection->IsConnected(); }
std::string KiloBytes(long size) {
  // Rounds up: 1024 bytes give 1, 1025 give 2, and an unknown size of 0 stays 0.
  return std::to_string(static_cast<long>(std::floor(size / 1024.0 + 0.99999)));
}

// The non-blank lines of a filter cell, at most 201.
std::vector<std::string> FilterLines(const std::string& cell) {
  std::string text = cell;
  std::vector<std::string> lines;
  SplitLines(text, lines, kMaxFilterLines - 1, false);
  std::vector<std::string> kept;
  for (auto& l : lines)
    if (!Trim(l).empty()) kept.push_back(l);
  return kept;
}

// Bytes outside A to Z stay as they are whatever the locale, so encoded text in a header is not
// changed.
std::string LowerAscii(std::string s) {
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

// What one visit to a profile carries from step to step. `n` is the number of messages waiting at
// log-in, and `n - deleted` is reported as left on the server.
struct MailRetrieval::Profile {
  int p = 0;
  std::string nickname, server, folder, target;
  bool folderMode = true;
  bool record = false;  // deletes on the server: what it files is recorded until QUIT
  long n = 0, retrieved = 0, deleted = 0;
};

MailRetrieval::MailRetrieval(PopClient& client) : client_(client) { client_.SetEvents(this); }

// The client holds a plain pointer to this object, so it has to be taken back here; the client
// must still exist at this point.
MailRetrieval::~MailRetrieval() { client_.SetEvents(nullptr); }

// The text outlives the call that failed: Retried reads it to tell a described error from a bare
// one, so it is cleared before each log-in and each fetch.
void MailRetrieval::OnPopError(int code, const std::string& text) {
  PopErrorCode = code;
  PopErrorText = text;
}

// The cancel comes first to break off an operation that is still waiting. RetrievalAbort is not
// set here, and VisitProfile needs that flag to leave out the remaining profiles.
void MailRetrieval::Abort() {
  client_.PopCancel();
  client_.PopQuit();
}

// Returns 0 when the size is unknown, which Message lets pass its size check; the limit is then
// enforced on the bytes as they arrive.
long MailRetrieval::GetMessageSize(int m) {
  try {
    client_.PopSendCommand("LIST " + std::to_string(m));
  } catch (const PopFailure&) {
    return 0;
  }
  const std::string reply = Trim(client_.PopReplyLine());
  const std::size_t blank = reply.find(' ');
  // The reply has to repeat the number asked for: for message 2, "2 1200" gives 1200, while "3
  // 1200" gives 0.
  if (blank == std::string::npos || SafeVal(reply.substr(0, blank)) != m) return 0;
  return std::lround(SafeVal(reply.substr(blank + 1)));
}

// A step that failed without any description (a server's bare "-ERR") may work a moment
// later; any other failure goes to the caller.
template <class Step>
auto MailRetrieval::Retried(Step step, int& retries) {
  for (;;) {
    try {
      return step();
    } catch (const PopFailure& f) {
      // The caller owns the counter, so the steps of one fetch share it: two repeats in all, not
      // two for each step. Any text, from OnPopError or in the exception, rules out a repeat.
      if (retries >= kRetries || !PopErrorText.empty() || *f.what() != '\0') throw;
      ++retries;
      PumpEvents();
    }
  }
}

// With `lines` above 0, reads the header and that many body lines into memory for the filters.
// With 0, writes the whole message into MessageFile, which must already be open.
void MailRetrieval::FetchMessage(int m, int lines) {
  RetrievedHeader.clear();
  RetrievedBodyStart.clear();
  PopErrorText.clear();
  int retries = 0;
  if (lines > 0) {
    Retried(
        [&] { client_.PopSendCommand("TOP " + std::to_string(m) + " " + std::to_string(lines)); },
        retries);
    std::string text;
    bool more = true, connected = true;
    while (more && connected) {
      text += Retried([&] { return client_.PopReadRaw(kBlock, more, connected); }, retries);
      PumpEvents();
    }
    // The header keeps its last line end and the empty line goes to neither side: "A: 1\r\n\r\nHi"
    // is cut at 4 into "A: 1\r\n" and "Hi".
    const std::size_t blank = text.find("\r\n\r\n");
    if (blank == std::string::npos) {
      RetrievedHeader = text;
    } else {
      RetrievedHeader = text.substr(0, blank + 2);
      RetrievedBodyStart = text.substr(blank + 4);
    }
    return;
  }
  const long size = Retried([&] { return client_.PopRetrieve(m); }, retries);
  WriteBlocks(size);
}

// The message's blocks into the message file, the progress bar following the bytes received.
// The size limit counts what arrives, not what LIST announced.
void MailRetrieval::WriteBlocks(long size) {
  auto* main = St().main.get();
  St().mainLog->SetProgress(size > 0 ? size : -1, 0, true);
  bool connected = true;
  std::string error;
  long total = 0;
  for (;;) {
    std::string block;
    try {
      block = client_.PopReadLine(kBlock, connected);
    } catch (const PopFailure& f) {
      // A cancelled transfer is no error to log: it ends as a lost connection, which sets
      // MessageFailed below and makes Message abandon the file. Other failures go up to its catch.
      if (f.code != pop3::ErrCancelled) throw;
      connected = false;  // the user's abort: the transfer ends here
      break;
    }
    // Replaced one for one, so the block keeps its length for the last-block test below. It comes
    // before the writing and before content_, so the file and the key see the same bytes.
    for (auto& c : block)
      if (c == '\0' || c == '\x1a') c = ' ';
    // The end of the previous block is searched again, since the marker may be cut in two:
    // "-----BEG" ends one block and "IN PGP" begins the next. The 16 characters kept are more than
    // the 13 such a cut can leave behind.
    const std::string seen = tail_ + block;
    if (seen.find(kArmour) != std::string::npos) sawArmour_ = true;
    tail_ = seen.size() > 16 ? seen.substr(seen.size() - 16) : seen;
    total += static_cast<long>(block.size());
    // Checked before the write, so the block that passes the limit never reaches the file. A limit
    // of 100 lets 102400 bytes through and stops at 102401; 0 means no limit.
    if (sizeCap_ > 0 && total > sizeCap_) {
      client_.PopCancel();  // the rest of the message is never read
      throw std::runtime_error(Lang(LangId::SizeLimitPassed));
    }
    if (!block.empty() && !MessageFile.WriteMessage(block, error)) throw std::runtime_error(error);
    content_.Add(block);
    // A message longer than announced would push the bar past its maximum, so the bar stands still
    // from there on.
    if (!main || main->barProgress.Max >= total) St().mainLog->SetProgress(-1, total, true);
    PumpEvents();
    // A short block is the last one. When the length is a multiple of 1024 the last block is full,
    // so the loop reads once more and may get an empty block, which is not written.
    if (static_cast<int>(block.size()) < kBlock || !connected || Aborted()) break;
  }
  if (!connected) MessageFailed = true;
}

// The result tells Message what to do: 0 retrieves, 2 deletes on the server, any other value
// leaves the message there. `matched` is the filter line that decided, empty if none did.
int MailRetrieval::TestHeaderFilters(int p, std::string& matched) {
  // Puts back the empty line that FetchMessage cut out between header and body.
  const std::string text = LowerAscii(RetrievedHeader + "\r\n" + RetrievedBodyStart);
  matched.clear();
  const long exclusion = Num(p, RetrievalCol::ExcludeAction);
  const long wanted = Num(p, RetrievalCol::WantedFilter);
  // Exclusion is tried first, so a message that matches both lists is excluded.
  if (exclusion != 0) {
    for (const auto& line : FilterLines(Cell(p, RetrievalCol::ExcludeLines)))
      if (HeaderFilterMatches(text, line)) {
        matched = line;
        return static_cast<int>(exclusion);
      }
  }
  if (wanted != 0) {
    std::vector<std::string> patterns = wanted == 1
                                            ? std::vector<std::string>{"-----BEGIN PGP MESSAGE"}
                                            : FilterLines(Cell(p, RetrievalCol::WantedLines));
    for (const auto& line : patterns)
      if (HeaderFilterMatches(text, line)) {
        matched = line;
        return 0;
      }
    // Nothing wanted was found. An empty list of wanted lines ends here too, so it leaves every
    // message that was not excluded.
    return 1;
  }
  return 0;
}

void MailRetrieval::RetrieveMail() {
  auto& st = St();
  bool partArrived = false;
  // A move into the spam or parts folder that a kill cut in two is finished first.
  const std::string root =
      StripTrailingBackslash(st.Cnf[CnfSec::Retrieval][CnfRetrieval::MailFolder]);
  if (!root.empty()) FinishInterruptedMoves(RealFileSystem(), root);
  for (int p = UserProfRow::RetrievalFirst; p <= UserProfRow::RetrievalLast; ++p) {
    // Both flags belong to one profile's visit; an abort in the visit before has already ended the
    // loop through VisitProfile's false.
    st.incoming.RetrievalAbort = false;
    MessageFailed = false;
    if (!VisitProfile(p, partArrived)) break;
  }
  EndJob(partArrived);
}

// False ends the whole job: there is no connection, or the user aborted. A profile that is off,
// not due or cannot log in gives true, so the next one still gets its turn.
bool MailRetrieval::VisitProfile(int p, bool& partArrived) {
  auto& st = St();
  if (Num(p, RetrievalCol::Enabled) != 1) return true;
  // Minutes become a part of a day, the unit of the time difference below: 30 gives about 0.0208.
  const double interval = SafeVal(Cell(p, RetrievalCol::Interval)) / 1440.0;
  // A forced retrieval visits every enabled profile, whatever its interval and even if it is not
  // automatic.
  const bool due =
      st.mainwin.MailForced || (Num(p, RetrievalCol::Automatic) == 1 &&
                                SafeNow() - st.KeepDate[kKeepDateFirstMail + p] > interval);
  if (!due) return true;

  Profile pr;
  pr.p = p;
  pr.nickname = Cell(p, RetrievalCol::Name);
  pr.server = Cell(p, RetrievalCol::Server);
  // Any value but "False", an empty cell included, means one file for each message.
  pr.folderMode = Cell(p, RetrievalCol::FolderMode) != "False";
  pr.target = Cell(p, RetrievalCol::Target);
  pr.folder = pr.folderMode ? pr.target : SplitPath(pr.target, 0);
  if (StripTrailingBackslash(pr.folder).empty())
    pr.folder =
        StripTrailingBackslash(st.Cnf[CnfSec::Retrieval][CnfRetrieval::MailFolder]) + "/Inbox";
  pr.folder = StripTrailingBackslash(pr.folder);
  if (!EnsureDirectory(pr.folder)) {
    LogEvent(Lang(LangId::MailRetrieval) + " " + Lang(LangId::ProfileWord) + " " + pr.nickname +
                 ": " + Lang(LangId::UnableCreateFolder) + " " + pr.folder,
             kLogRetrieval, true, true);
    // Stamped on failure as well, here and after a failed log-in, so a broken profile waits for
    // its next interval and is not tried again at once.
    st.KeepDate[kKeepDateFirstMail + p] = SafeNow();
    return true;
  }
  if (!IsConnected() && st.PData[PD::DialWhenNeeded] == "True" && st.stats.dialer)
    st.stats.dialer->DialOrHangUp(true);
  // Leaves before the time is stamped, so the profile stays due for the next job.
  if (!IsConnected()) return false;

  ShowBusy(true);
  SetStatus(Lang(LangId::Connecting) + " " + pr.nickname + " [" + pr.server + "]...",
            st.StatusText2);
  PopErrorText.clear();
  PopErrorCode = 0;
  // "mail:995" gives host "mail" and port 995; without a colon the whole cell is the host and port
  // 0 selects the standard port.
  const std::size_t colon = pr.server.find(':');
  const std::string host = pr.server.substr(0, colon);
  const int port = colon == std::string::npos
                       ? 0
                       : static_cast<int>(std::lround(SafeVal(pr.server.substr(colon + 1))));
  const int result = client_.PopConnect(host, port, Cell(p, RetrievalCol::UserName),
                                        Cell(p, RetrievalCol::Password));
  PumpEvents();
  // The code is tested besides the result because an error may also be reported while the events
  // above are pumped.
  if (result != 0 || PopErrorCode != 0) {
    std::string line = Lang(LangId::UnableToConnect) + " " + pr.nickname + " [" + pr.server + "]";
    if (!PopErrorText.empty()) line += "\r\n" + std::string(kIndent) + PopErrorText;
    LogEvent(line, kLogRetrieval, true, true);
    client_.PopQuit();
  } else {
    Messages(pr, partArrived);
  }
  st.KeepDate[kKeepDateFirstMail + p] = SafeNow();
  st.NewMessageCount += pr.retrieved;
  if (Aborted()) return false;
  PumpEvents();
  return true;
}

void MailRetrieval::Messages(Profile& pr, bool& partArrived) {
  auto& st = St();
  try {
    pr.n = client_.PopMessageCount();
  } catch (const PopFailure& f) {
    LogEvent(Lang(LangId::UnableRetrieveMail) + " " + pr.nickname + "\r\n" + kIndent + f.what(),
             kLogRetrieval, true, true);
    // With no messages the loop below does nothing, but the log-out and the summary still take
    // place.
    pr.n = 0;
  }
  pr.record = Num(pr.p, RetrievalCol::DeleteOnServer) == 1;
  // Each server is asked for UIDL afresh; UniqueId turns this off when the command fails or is
  // refused.
  uidl_ = true;
  std::string error;
  // Without the record, a message filed by an earlier run could not be recognised and would be
  // stored again, so nothing is retrieved from this profile.
  if (pr.record && !record_.Load(pr.server, Cell(pr.p, RetrievalCol::UserName), error)) {
    LogEvent(Lang(LangId::UnableRetrieveMail) + " " + pr.nickname + "\r\n" + kIndent + error,
             kLogRetrieval, true, true);
    pr.n = 0;
    pr.record = false;
  }
  // A message that fails ends the loop, but QUIT is still sent below for the deletions asked for
  // so far.
  for (int m = 1; m <= pr.n; ++m)
    if (!Message(pr, m, partArrived)) break;
  st.mainLog->SetProgress(-1, -1, false);
  SetStatus(Lang(LangId::Disconnecting) + " " + pr.nickname + "...", st.StatusText2);
  // The server has carried out the deletions: nothing of this run is on it any more.
  if (client_.PopQuit() && pr.record) record_.Clear();
  LogEvent(pr.nickname + ":" + Blank(pr.retrieved) + " " +
               Lang(pr.retrieved == 1 ? LangId::MessageRetrieved : LangId::MessagesRetrieved) +
               " " + Blank(pr.deleted) + " " + Lang(LangId::DeletedServer) + " " +
               Blank(pr.n - pr.deleted) + " " + Lang(LangId::LeftServer),
           kLogRetrieval, false, false);
}

// True goes on to the next message, also when this one was skipped; false ends the profile. Until
// the commit a failure drops the file and leaves the server's copy alone; after it the file stays.
bool MailRetrieval::Message(Profile& pr, int m, bool& partArrived) {
  auto& st = St();
  const int p = pr.p;
  const std::string failedLine =
      Lang(LangId::UnableRetrieveMail) + " " + pr.nickname + "\r\n" + kIndent;
  std::string path, key;
  try {
    if (pr.record) {
      // A message that could no longer be noted is not begun.
      if (record_.Full()) return false;
      key = UniqueId(m);
      if (DeletedAsFiledBefore(pr, m, key)) return true;
    }
    const long size = GetMessageSize(m);
    const std::string progress =
        Blank(m) + " " + Lang(LangId::Of) + Blank(pr.n) + "  (" + KiloBytes(size) + "k)";
    bool skip =
        Num(p, RetrievalCol::SizeLimitOn) == 1 && size > Num(p, RetrievalCol::SizeLimit) * 1024;
    if (!skip &&
        (Num(p, RetrievalCol::WantedFilter) != 0 || Num(p, RetrievalCol::ExcludeAction) != 0)) {
      st.incoming.RetrievalAbort = false;
      MessageFailed = false;
      SetStatus(pr.nickname + ": " + Lang(LangId::ReadingHeaderMessage) + progress, st.StatusText2);
      sizeCap_ = 0;
      FetchMessage(m, kHeaderLines);
      if (MessageFailed || Aborted()) {
        skip = true;
      } else {
        std::string matched;
        const int r = TestHeaderFilters(p, matched);
        skip = r != 0;
        // Nothing was filed, so this deletion needs no entry in the record.
        if (r == 2) {
          client_.PopDelete(m);
          ++pr.deleted;
          LogEvent(
              pr.nickname + ": " + Lang(LangId::DeletedByExclusionFilter) + " (" + matched + ")",
              kLogRetrieval, false, false);
        }
      }
    }
    if (skip) {
      // A message left out by size or filter lets the loop go on; one whose header could not be
      // read, or an abort, ends the profile.
      if (Aborted() || MessageFailed) return false;
      PumpEvents();
      return true;
    }

    if (pr.folderMode)
      path = pr.folder + "/" + NewMessageStem(pr.folder) + ".ML0";
    else
      path = pr.target;
    st.FileBeingRetrieved = path;
    std::string error;
    // A new message file has its name only when whole; a mailbox's old length is noted first.
    const bool opened =
        pr.folderMode ? MessageFile.OpenNew(path, error) : MessageFile.Open(path, true, error);
    if (!opened) throw std::runtime_error(error);
    // In a mailbox that already holds text, an empty line sets the new message apart.
    std::string head = MessageFile.HeldBytes() ? "\r\n\r\n" : "";
    // This line carries the current time, so it is kept out of content_: the key made from the
    // content has to come out the same in a later run.
    head += PseudoSenderLine(Pop3SenderPrefix + pr.server, SafeNow()) + "\r\n";
    if (!MessageFile.WriteOwn(head, error)) throw std::runtime_error(error);
    MessageFailed = false;
    st.incoming.RetrievalAbort = false;
    // These three start afresh for each message. An old tail could complete a marker that this
    // message does not hold, and old content would change its key.
    sawArmour_ = false;
    tail_.clear();
    content_.Reset();
    SetStatus(pr.nickname + ": " + Lang(LangId::RetrievingMessage) + progress, st.StatusText2);
    sizeCap_ = Num(p, RetrievalCol::SizeLimitOn) == 1 ? Num(p, RetrievalCol::SizeLimit) * 1024 : 0;
    FetchMessage(m, 0);
    // An incomplete message is dropped and stays on the server for a later retrieval.
    if (MessageFailed || Aborted()) {
      MessageFile.Abandon();
      st.FileBeingRetrieved.clear();
      return false;
    }
    // Without a usable UIDL the key comes from the content, so a message filed before is
    // recognised only after its transfer, and the new copy is thrown away.
    if (pr.record && key.empty()) {
      key = content_.Key();
      if (DeletedAsFiledBefore(pr, m, key)) {
        MessageFile.Abandon();
        st.FileBeingRetrieved.clear();
        return true;
      }
    }
    CommitMessage(pr, path, key);
    PumpEvents();
  } catch (const std::exception& e) {
    MessageFile.Abandon();
    MessageFailed = true;
    st.FileBeingRetrieved.clear();
    if (!Aborted()) LogEvent(failedLine + e.what(), kLogRetrieval, true, true);
    return false;
  }

  // Counted once the commit is done, even if the deletion or the filing below fails.
  ++pr.retrieved;
  try {
    if (Num(p, RetrievalCol::DeleteOnServer) == 1) {
      std::string error;
      // Noted before the deletion is asked for. If the session ends without a successful QUIT, the
      // next run finds the key and deletes the server's copy without storing it again.
      if (pr.record && !record_.NoteFiled(key, error)) throw std::runtime_error(error);
      client_.PopDelete(m);
      ++pr.deleted;
    }
    FileMessage(pr, path, partArrived);
  } catch (const std::exception& e) {
    // MessageFile is not abandoned here, because the message is already committed and must stay.
    MessageFailed = true;
    st.FileBeingRetrieved.clear();
    if (!Aborted()) LogEvent(failedLine + e.what(), kLogRetrieval, true, true);
    return false;
  }
  if (Aborted() || MessageFailed) return false;
  PumpEvents();
  st.FileBeingRetrieved.clear();
  return true;
}

// An empty result sends Message to the content key. A reply that does not fit costs only this
// message its id, while a refusal or failure turns UIDL off for the rest of the profile.
std::string MailRetrieval::UniqueId(int m) {
  if (!uidl_) return {};
  try {
    client_.PopSendCommand("UIDL " + std::to_string(m));
  } catch (const PopFailure&) {
    uidl_ = false;
    return {};
  }
  const std::string reply = Trim(client_.PopReplyLine());
  // A refusal does not throw in PopSendCommand; it shows only in the reply line.
  if (reply.rfind("-ERR", 0) == 0) {
    uidl_ = false;  // a server without UIDL: the messages' own bytes make their keys
    return {};
  }
  const std::size_t blank = reply.find(' ');
  const std::string id = blank == std::string::npos ? "" : Trim(reply.substr(blank + 1));
  // For message 3, "3 abc" gives the key "Uabc". Another number, no id, more than 70 characters,
  // or a blank or control character inside gives none.
  if (SafeVal(reply.substr(0, blank)) != m || id.empty() || id.size() > kMaxUniqueId) return {};
  for (unsigned char c : id)
    if (c < 0x21 || c > 0x7e) return {};
  return "U" + id;
}

// True means the message is dealt with: the server's copy is marked for deletion and counted as
// deleted, but not as retrieved. An empty key matches nothing.
bool MailRetrieval::DeletedAsFiledBefore(Profile& pr, int m, const std::string& key) {
  if (key.empty() || !record_.TakeFiledBefore(key)) return false;
  client_.PopDelete(m);
  ++pr.deleted;
  PumpEvents();
  return true;
}

// On the disk before QUIT lets the server delete its copy. Where the record is kept, the
// filing is noted as pending right before the step that makes it final, so a kill on either
// side of that step is told apart at the next run.
void MailRetrieval::CommitMessage(const Profile& pr, const std::string& path,
                                  const std::string& key) {
  std::string error;
  // The mailbox's length before this message, which tells the record where the appended text
  // begins.
  const long long from = MessageFile.OldSize();
  // Stays empty when no record is kept. Otherwise it refers to this function's locals, so it may
  // be called only while Commit runs.
  std::function<bool(std::string&)> note;
  if (pr.record)
    note = [&](std::string& why) {
      return pr.folderMode ? record_.NoteNewFile(key, path, why)
                           : record_.NoteAppend(key, path, from, why);
    };
  if (!MessageFile.Commit(error, note)) throw std::runtime_error(error);
}

void MailRetrieval::FileMessage(Profile& pr, std::string& path, bool& partArrived) {
  auto& st = St();
  const auto& cnf = st.Cnf[CnfSec::Retrieval];
  const bool decryptNew = SafeVal(cnf[CnfRetrieval::DecryptNew]) == 1;
  const bool pgpOnly = SafeVal(cnf[CnfRetrieval::PgpMessagesOnly]) != 0;
  if (!pr.folderMode) {
    // A mailbox holds the user's other messages: it is never moved, nor queued. The
    // decryption takes a copy of the new message when it holds armour.
    if (decryptNew && sawArmour_) AddMailboxMessageToDecryptQueue(path);
    return;
  }
  bool isPgp = false, spam = false, partial = false;
  ClassifyMessageFile(path, isPgp, spam, partial);
  // A message that is both spam and a part goes to the spam folder and does not count as an
  // arrived part. Neither kind is queued for decryption here.
  if (spam || partial) {
    const std::string root = StripTrailingBackslash(cnf[CnfRetrieval::MailFolder]);
    const std::string folder = root + (spam ? "/Trash/Spam" : "/Multi");
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::string stem = SplitPath(path, 2);
    // The old name is kept unless the target folder has a file with the same stem, whatever its
    // extension.
    if (!SafeDir(folder + "/" + stem + ".*").empty()) stem = NewMessageStem(folder);
    const std::string moved = folder + "/" + stem + ".ML0";
    // One rename, so a kill never leaves the message in both folders; across file systems a
    // noted copy and removal, finished by the next run when a kill cuts it. A failure leaves
    // the message where it was.
    MoveReceivedFile(RealFileSystem(), root, path, moved);
    // The move changes two folders, so both are synced.
    SyncFolder(SplitPath(path, 0));
    SyncFolder(folder);
    // `path` is the caller's variable; the new message list below must get the new place.
    path = moved;
    st.FileBeingRetrieved = moved;
    if (partial && !spam) partArrived = true;
  } else if (decryptNew && (!pgpOnly || isPgp)) {
    AddToDecryptQueue(path);
  }
  AppendToNewMessageList(path);
}

void MailRetrieval::EndJob(bool partArrived) {
  auto& st = St();
  // Also reached when no profile logged in or the last one has already quit; QUIT does nothing
  // then.
  client_.PopQuit();
  // The force holds for one job; the next goes by the intervals again.
  st.mainwin.MailForced = false;
  std::string text;
  if (st.NewMessageCount != 0) {
    text = Blank(st.NewMessageCount) + " " + Lang(LangId::NewMessages) + ".";
    SendViewerCommand('D');
  }
  if (Aborted()) text = Lang(LangId::Aborted) + "  " + text;
  SetStatus(text, st.StatusText2);
  st.mainLog->SetProgress(-1, -1, false);
  SaveProgramData();
  // Arrived parts need the job even with an empty queue; queued messages alone ask for it only
  // when no decryption is running.
  if (partArrived || (st.DecryptQueueCount > 0 && !st.DecryptRunning))
    RequestSchedulerJob(SchedJob::Decrypt);
  ShowBusy(false);
}

// The arrow with hourglass from the first log-in to the end of the job, once.
void MailRetrieval::ShowBusy(bool busy) {
  // Each profile that connects asks for the busy state, and EndJob ends it even if none did; only
  // a real change reaches the window.
  if (busy == busy_) return;
  busy_ = busy;
  St().mainView->SetBusy(busy);
}

void InstallMailRetrieval(MailRetrieval& retrieval) {
  auto& jobs = St().mainwin.jobs;
  // Both jobs hold a reference, so the retrieval must outlive them.
  jobs.RetrieveMail = [&retrieval] { retrieval.RetrieveMail(); };
  jobs.AbortPop = [&retrieval] { retrieval.Abort(); };
}

}  // namespace zvl
