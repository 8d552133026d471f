// QueueBook: the start of a queueing run (profile, hop edit, busy mark), its stages in order,
// and the exits every run leaves through (error, silent, success), which all end in the
// common end that restores the window.
#include "book/queue_book.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "book/book_document.h"
#include "book/book_state.h"
#include "book/queue_entry.h"
#include "book/queue_stages.h"
#include "chain/chain_state.h"
#include "core/address_helpers.h"
#include "core/language.h"
#include "core/main_window_log.h"
#include "core/message_box.h"
#include "core/prompts.h"
#include "core/user_prof_cells.h"
#include "core/util.h"
#include "core/window_commands.h"
#include "pgp/remailer_directory.h"

namespace zvl {

namespace {

namespace fs = std::filesystem;

// Profile numbers run from 0 to 14 for the send profiles, with 15 for UNIX. The marker 99 lies
// outside that range, so it cannot be mistaken for a profile; QueueBook replaces it before its
// range check.
constexpr int kUnix = 15;
constexpr int kBookDefault = 99;

const std::string& Prof(int row, std::size_t col) {
  return St().UserProf[static_cast<std::size_t>(row)][col];
}

// The queue folder + "/" + a run's queue base, for the patterns of its files.
std::string QueueBasePath(const std::string& base) {
  // Cutting four characters relies on QueueEntryPath ending entry 0 in a suffix of exactly that
  // length. Callers append "*.*" or "*.T*" to what remains.
  const std::string first = QueueEntryPath(base, 0);
  return first.substr(0, first.size() - 4);
}

// The ten window slots; the same bound guards DocumentBusy, QueueBaseInProgress and BookWindows.
bool SlotValid(int slot) { return slot >= 0 && slot < 10; }

// Returns a writable reference. A book without a valid slot gets a shared dummy that is zeroed on
// each call, so it reads as not busy and a mark written to it is forgotten.
std::int16_t& Busy(const BookDocument& doc) {
  static std::int16_t none = 0;
  none = 0;
  return SlotValid(doc.slot) ? St().DocumentBusy[0][static_cast<std::size_t>(doc.slot)] : none;
}

// The address list of the UNIX profile holds `address` as a whole line.
bool UnixListHolds(const std::string& address) {
  // An empty address would match a blank line of the list, so the caller rules that out first.
  const std::string wanted = Lower(Trim(address));
  std::string list = ReplaceAll(Prof(UserProfRow::UnixSend, UnixCol::Addresses), "\r", "\n");
  std::size_t at = 0;
  // The bound is inclusive so that the last line is tested without a closing line break. For
  // "ab\ncd" (size 5) the ends are 2 and 5, and `at` goes 0, 3, 6, which stops the loop.
  while (at <= list.size()) {
    const std::size_t end = std::min(list.find('\n', at), list.size());
    if (Lower(Trim(list.substr(at, end - at))) == wanted) return true;
    at = end + 1;
  }
  return false;
}

// CommonEnd undoes this on every exit; Stages gives the tab and the frames back earlier in Queue
// mode.
void Disable(BookDocument& doc) {
  doc.chkQueEnabled = {false, false};
  doc.tabBookEnabled = false;
  doc.fraBookEnabled = {false, false};
  doc.mnuMessageEnabled = false;
}

// Runs after DropRunFiles and before CommonEnd. An exception leaves ErrorText empty, so the
// general text stands in and `description` carries the reason. A closed window gets no box, but
// its files are still deleted.
void ErrorExit(QueueRun& run, BookDocument& doc, const std::string& description) {
  St().EncoderBusy = false;
  if (run.ErrorText.empty()) run.ErrorText = Lang(LangId::UnexpectedError);
  if (!doc.closed)
    MsgBox(run.ErrorText + "\r" + description, mb::OKOnly | mb::Critical,
           Lang(LangId::QueueingError));
  DeleteFiles(run.MessageFile);
  // Wider than the "*.T*" of DeleteHeldEntries: every extension under this queue base goes, which
  // also covers a commit that failed.
  if (!run.QueueBase.empty()) DeleteFiles(QueueBasePath(run.QueueBase) + "*.*");
  DeleteRunReplayFiles(run, doc);
}

// The run's own files that only success may leave: the message file, the split parts, the
// part and packet files of an interrupted pass, the held entries.
void DropRunFiles(QueueRun& run) {
  DeleteFiles(run.MessageFile);
  DeleteSplitParts(run);
  DeleteFiles(run.PartFile);
  DeleteFiles(run.NymPacket);
  if (!run.QueueBase.empty()) DeleteHeldEntries(run);
}

void CommonEnd(QueueRun& run, BookDocument& doc) {
  // Success is read back from the status label, which CommitRun starts with the MessageQueuedVia
  // text. Nothing may overwrite the label between the two. The test for an empty text is needed
  // because an empty prefix would match any label.
  const bool success = doc.lblStat.rfind(Lang(LangId::MessageQueuedVia), 0) == 0 &&
                       !Lang(LangId::MessageQueuedVia).empty();
  if (!success) doc.lblStat = Lang(LangId::NotQueued);
  doc.mousePointer = 0;
  doc.tabBookEnabled = true;
  doc.fraBookEnabled = {true, true};
  doc.chkQueEnabled = {true, true};
  doc.mnuMessageEnabled = true;
  doc.chkQue[0] = doc.chkQue[1] = 0;
  St().chain.ConfirmedWarnings.Clear();
  St().book.hopPreview->Unload();
  if (!doc.closed) doc.RefreshBookLists("Profiles");
  if (SlotValid(doc.slot)) {
    St().book.QueueBaseInProgress[static_cast<std::size_t>(doc.slot)].clear();
    // From here the book accepts a new run; until then QueueBook turns every further start away.
    Busy(doc) = 0;
  }
  OverwriteSecret(run.SignPassphrase);
  doc.nymConfigMark = false;
  DocumentInbox* inbox = SlotValid(doc.slot) && !doc.closed
                             ? St().BookWindows[static_cast<std::size_t>(doc.slot)]
                             : nullptr;
  if (inbox) inbox->tmrReload.SetEnabled(true);
  // These go on success too, when DropRunFiles is not called.
  DeleteFiles(run.ArchiveBody);
  if (!run.PartTable.empty()) DeleteFiles(run.PartTable[0].Path);
  St().mainLog->RefreshFileLists();
  if (success && doc.BKData[18] == "True" && !doc.closed) {
    doc.dirty = false;
    if (inbox) {
      inbox->tmrReload.Tag = "C";  // the whole inbox: "XC" would refresh and keep the window
      inbox->tmrReload.SetEnabled(true);
    }
  }
}

// Each stage relies on what the earlier ones left in `run`, and the first outcome other than Go
// ends the run. The closed window is tested between stages because a stage may have waited on a
// box.
StageOutcome Stages(QueueRun& run, BookDocument& doc) {
  StageOutcome out = RunQueueChecks(run, doc);
  if (out != StageOutcome::Go) return out;
  if (WindowGone(doc)) return StageOutcome::Silent;
  if ((out = BuildMessageFile(run, doc)) != StageOutcome::Go) return out;
  // The queue buttons and the message menu stay disabled until CommonEnd; a Replay run keeps the
  // tab and frames locked as well.
  if (run.Mode == queuemode::Queue) {
    doc.tabBookEnabled = true;
    doc.fraBookEnabled = {true, true};
  }
  if (WindowGone(doc)) return StageOutcome::Silent;
  if ((out = RunPartLoop(run, doc)) != StageOutcome::Go) return out;
  if ((out = ArchiveStep(run, doc)) != StageOutcome::Go) return out;
  // This step returns no outcome, so only an exception can stop the run here.
  ReplayFileStep(run, doc);
  // The commit comes last: until then all entries are merely held and can be deleted without trace
  // in the queue.
  return CommitRun(run, doc);
}

// For starts that are turned away before the run changed anything. CommonEnd would be wrong here,
// since it would clear the busy mark of a run still under way. The mode doubles as the button's
// index.
void PopUp(BookDocument& doc, int mode) {
  if (mode >= 0 && mode <= 1) doc.chkQue[static_cast<std::size_t>(mode)] = 0;
}

}  // namespace

// ---- helpers of the stages ----

std::string ReplayCode(int part) {
  // Part 0 gives AA, 25 gives AZ, 26 gives BA. Both letters stay within A to Z up to part 675
  // (ZZ). ReplayDetection looks for the AA file.
  return std::string{static_cast<char>('A' + part / 26), static_cast<char>('A' + part % 26)};
}

std::string ReplayPath(const BookDocument& doc, const std::string& code) {
  return BookBase(doc) + "._" + code;
}

std::vector<std::string> BookReplayFiles(const std::string& base) {
  std::vector<std::string> found;
  const std::string name = SplitPath(base, 1) + "._";
  if (name.size() <= 2) return found;  // a book never saved has none
  const std::string folder = SplitPath(base, 0);
  std::error_code ec;
  // A folder that cannot be opened sets `ec` and yields an empty list instead of an exception.
  for (const auto& e : fs::directory_iterator(folder.empty() ? "." : folder, ec)) {
    const std::string file = e.path().filename().string();
    // The name must be longer than the prefix, so a file ending right after "._" does not count.
    if (file.size() > name.size() && file.compare(0, name.size(), name) == 0 &&
        e.is_regular_file(ec))
      found.push_back(e.path().string());
  }
  return found;
}

bool DeleteBookReplayFiles(const std::string& base) {
  for (const std::string& file : BookReplayFiles(base)) {
    std::error_code ec;
    fs::remove(file, ec);
  }
  // A second listing decides the result, not the single removals: a file that was already gone
  // counts as deleted.
  return BookReplayFiles(base).empty();
}

bool ReplayFileExists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// O_EXCL makes the call fail on an existing file or link, and mode 0600 keeps others out from the
// first moment. A failure is not reported, so the caller must notice it when opening the file.
void CreatePrivateFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
}

void CopyPrivate(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + from);
  std::error_code ec;
  // The old target is removed first because truncating it would keep its former permissions.
  fs::remove(to, ec);
  CreatePrivateFile(to);
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + to);
  out << in.rdbuf();
  // Closing flushes the buffer, so the test below also catches a write that fails only at the end.
  // QueueBook turns the exception into the error box.
  out.close();
  if (!out || in.bad()) throw std::runtime_error("cannot copy " + from + " to " + to);
}

// A missing or unreadable file counts as 0 bytes, which makes it fail the minimum size test for
// Mixmaster packets.
long long FileBytes(const std::string& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  return ec ? 0 : static_cast<long long>(size);
}

std::string Num(double value) { return std::to_string(static_cast<long long>(std::floor(value))); }

void DeleteSplitParts(const QueueRun& run) {
  // With an empty base the pattern would shrink to ".*" and no longer be bound to this run.
  if (!run.SplitBase.empty() && run.SplitBase != kNoSplitBase) DeleteFiles(run.SplitBase + ".*");
}

void DeleteHeldEntries(const QueueRun& run) {
  if (run.QueueBase.empty()) return;
  DeleteFiles(QueueBasePath(run.QueueBase) + "*.T*");
}

void DeleteRunReplayFiles(const QueueRun& run, const BookDocument& doc) {
  // A Replay run reads these files as its source, so only a Queue run may delete them.
  if (run.Mode == queuemode::Queue && doc.BKData[12] == "True")
    DeleteBookReplayFiles(BookBase(doc));
}

bool WindowGone(const BookDocument& doc) { return doc.closed; }

// ---- the send profile ----

int ResolveSendProfile(const BookDocument& doc, std::string& name) {
  // Only the first 12 characters of the override are compared. A blank override falls through to
  // the default profile, while one that matches nothing gives -1, which QueueBook refuses.
  const std::string o = Trim(doc.BKData[10].substr(0, 12));
  if (!o.empty()) {
    name = o;
    const std::string lower = Lower(o);
    if (lower == "unix") return kUnix;
    for (int i = UserProfRow::SendFirst; i <= UserProfRow::SendLast; ++i)
      if (lower == Lower(Trim(Prof(i, SendCol::Name)))) return i - UserProfRow::SendFirst;
    return -1;
  }
  int n = static_cast<int>(SafeVal(Prof(UserProfRow::SendFirst, SendCol::DefaultProfile)));
  // A default outside 0 to 14 falls back to profile 0.
  if (n < 0 || n > 14) n = 0;
  name = Prof(UserProfRow::SendFirst + n, SendCol::Name);
  if (name.empty()) name = "SMTP " + std::to_string(n);
  return n;
}

int ChooseBookProfile(const BookDocument& doc) {
  std::string a;
  if (doc.HopCount() <= 0) {
    // A comma means several recipients, so there is no single address to look up and `a` stays
    // empty.
    if (Trim(doc.cboNym).empty() && doc.cboTo[0].find(',') == std::string::npos)
      a = ExtractAddress(doc.cboTo[0]);
  } else {
    a = LeftOf(doc.lstRemailers[0], " ");
    std::string search = a;
    RemailerInfo info;
    // When the directory does not know the hop, its first word is compared as it stands.
    if (FindRemailer(search, doc.chainType, info)) a = info.address;
  }
  if (SafeVal(Prof(UserProfRow::UnixSend, UnixCol::Enabled)) == 1 && !a.empty() && UnixListHolds(a))
    return kUnix;
  std::string name;
  return ResolveSendProfile(doc, name);
}

// ---- the run ----

void QueueBook(const std::shared_ptr<BookDocument>& holder, int mode, int& via) {
  const std::shared_ptr<BookDocument> keep = holder;  // the record outlives a closed window
  BookDocument& doc = *keep;
  // The tests up to the enabled check leave before any window state changes, so releasing the
  // button is enough.
  if (Busy(doc) != 0) return PopUp(doc, mode);
  if (via == kBookDefault) via = ChooseBookProfile(doc);
  if (via < 0 || via > kUnix) return PopUp(doc, mode);
  if (SafeVal(Prof(via + UserProfRow::SendFirst, SendCol::Enabled)) == 0) return PopUp(doc, mode);
  if (doc.fraRemEditVisible) doc.CmdRemEditClick(0);
  doc.RefreshBookState();

  QueueRun run;
  run.Mode = mode;
  run.Profile = via;
  run.Preview = doc.chkQue[2] != 0;
  doc.mousePointer = 11;
  // Marked before the first stage, since a stage can wait on a box while the window still takes
  // commands.
  Busy(doc) = 1;
  Disable(doc);

  StageOutcome out;
  std::string description;
  try {
    out = Stages(run, doc);
  } catch (const std::exception& e) {
    description = e.what();
    out = StageOutcome::Error;
  }
  // The order matters: DropRunFiles and ErrorExit still need the queue base and file names in
  // `run`, and CommonEnd restores the window last, whatever the outcome.
  if (out != StageOutcome::Go) DropRunFiles(run);
  if (out == StageOutcome::Error) ErrorExit(run, doc, description);
  CommonEnd(run, doc);
}

// ---- the window's commands ----

void ChkQueClick(const std::shared_ptr<BookDocument>& doc, int index) {
  if (index == 0 || index == 1) {
    // The click that releases a button also arrives here and must not start a run.
    if (doc->chkQue[static_cast<std::size_t>(index)] == 0) return;
    int via = kBookDefault;
    QueueBook(doc, index, via);
    return;
  }
  if (index != 2) return;
  if (doc->chkQue[2] == 0) St().book.hopPreview->Unload();
  // During a run the label shows progress and finally tells CommonEnd whether the run succeeded,
  // so it is left alone then.
  if (Busy(*doc) == 0)
    doc->lblStat = Lang(doc->chkQue[2] != 0 ? LangId::PreviewOn : LangId::PreviewOff);
}

void MnuQueClick(const std::shared_ptr<BookDocument>& doc, int index) {
  int via = index;
  QueueBook(doc, queuemode::Queue, via);
}

void MnuReplayClick(const std::shared_ptr<BookDocument>& doc, int index) {
  int via = index;
  QueueBook(doc, queuemode::Replay, via);
}

void MnuQueDefClick(const std::shared_ptr<BookDocument>& doc) {
  // The button must be down first, as ChkQueClick ignores a value of 0.
  doc->chkQue[0] = 1;
  ChkQueClick(doc, 0);
}

void MnuReplayDefClick(const std::shared_ptr<BookDocument>& doc) {
  doc->chkQue[1] = 1;
  ChkQueClick(doc, 1);
}

void MnuOverrideSmtpClick(BookDocument& doc) {
  std::string value = doc.BKData[10];
  if (!St().ui->InputBox(
          Lang(LangId::EnterBookSendProfile) + "\r\r" + Lang(LangId::ProfileStoredWithBook),
          Lang(LangId::OverrideDefaultProfile), value))
    value.clear();
  doc.BKData[10] = Trim(value);
  doc.mnuOverrideSMTP = !doc.BKData[10].empty();
  doc.dirty = true;
  doc.RefreshBookLists("Profiles");
}

}  // namespace zvl
