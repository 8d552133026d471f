/*
 * Runs the news retrieval: takes the profiles in row order and, for each one that is due,
 * connects, goes through its newsgroups and disconnects. Within a group the header scans fill an
 * article table, the selection marks it, and the seams object filters and downloads it. Requests
 * to the control are followed by a wait until its events change the shared state, so that state is
 * reset before each one. Exceptions end a profile or the whole run early, and the closing steps of
 * the run follow in both cases.
 */
#include "news/news_run.h"

#include <cmath>
#include <exception>
#include <vector>

#include "core/language.h"
#include "core/main_window_log.h"
#include "core/main_window_view.h"
#include "core/message_box.h"
#include "core/program_data.h"
#include "core/state.h"
#include "core/util.h"
#include "core/veskor.h"
#include "incoming/viewer_command.h"
#include "news/article_select.h"

namespace zvl {

namespace {

constexpr int kCatRetrieval = 2, kCatNews = 3;
constexpr long kMaxGroupIndex = 200;
// Both limits are fractions of a day, the unit of SafeNow: three minutes and twenty seconds.
constexpr double kConnectLimit = 3.0 / 24 / 60;
constexpr double kQuitLimit = 20.0 / 24 / 60 / 60;
const char* const kSixBlanks = "      ";

bool Aborted() { return St().incoming.RetrievalAbort; }
std::string& Cell(int row, std::size_t col) { return St().UserProf[row][col]; }
bool IsConnected() { return St().pgp.connection->IsConnected(); }

void Status(const std::string& text) { SetStatus(text, St().StatusText2); }

// Why a profile ends early, thrown inside the profile and caught at its end.
struct ProfileEnds {};
// Passes through ProfileRun uncaught and stops the loop over the rows in RetrieveNews, which then
// still calls EndOfRun.
struct RunEnds {};

class ProfileRun {
 public:
  ProfileRun(GetNews& w, NewsSeams& seams, int row, bool esub) : w_(w), seams_(seams), esub_(esub) {
    p_.row = row;
    p_.nickname = Cell(row, NewsCol::Name);
    p_.server = Cell(row, NewsCol::Server);
  }
  // False when the whole run ends (no connection after dialling, or an abort).
  bool Run();

 private:
  bool Prepare();
  bool Connect();
  void Groups();
  void Group(const std::string& group);
  void ScanHeader(const std::string& header, int field, ArticleTable& table);
  void EndOfProfile();
  void ErrorExit(const std::string& description);
  // Returns without saying why it stopped, so callers must look at the state and at Aborted
  // afterwards.
  template <class Cond>
  void Wait(Cond more) {
    while (more() && !Aborted()) WaitForEvents();
  }
  // A control call: an error it raises fails the operation (state 3) and the run goes on.
  template <class Call>
  void ControlCall(Call call) {
    try {
      call();
    } catch (const std::exception& e) {
      w_.NewsState = NewsFailed;
      // A text that the Error event has stored is kept; the exception's text only fills a gap.
      if (w_.NewsErrorText.empty()) w_.NewsErrorText = e.what();
    }
  }

  GetNews& w_;
  NewsSeams& seams_;
  bool esub_;
  NewsProfile p_;
  std::int64_t linesMin_ = 0, linesMax_ = 10000000;
};

bool ProfileRun::Run() {
  // A target folder that cannot be made ends this profile only: the result is true and the next
  // row gets its turn, unless the user aborted.
  if (!Prepare()) return !Aborted();
  // Prepare has already dialled if the settings ask for it. Without a connection now the other
  // profiles could not work either, so the run ends.
  if (!IsConnected()) throw RunEnds{};
  St().mainView->SetBusy(true);
  Status(Lang(LangId::Connecting) + " " + p_.nickname + " [" + p_.server + "]...");
  w_.NewsErrorText.clear();
  w_.NewsState = NewsWaiting;
  St().incoming.RetrievalAbort = false;
  // Set before Connect, because the control asks for them through AuthenticateRequest, which hands
  // out these two fields.
  w_.NewsUser = Cell(p_.row, NewsCol::UserName);
  w_.NewsPassword = Cell(p_.row, NewsCol::Password);
  if (!Connect()) return !Aborted();
  // ProfileEnds needs no log entry here, as its thrower has dealt with that; other exceptions are
  // logged by ErrorExit. Either way EndOfProfile follows, so the connection is closed and the
  // articles saved so far are counted.
  try {
    Groups();
  } catch (const ProfileEnds&) {
  } catch (const std::exception& e) {  // the error exit: an invalid pattern, a file error
    ErrorExit(e.what());
  }
  EndOfProfile();
  return !Aborted();
}

bool ProfileRun::Prepare() {
  linesMin_ = static_cast<std::int64_t>(SafeVal(Cell(p_.row, NewsCol::LinesMin)));
  std::string max = Trim(Cell(p_.row, NewsCol::LinesMax));
  // An empty cell means the wide default of 10000000 lines, while a written 0 is taken as 0.
  linesMax_ = max.empty() ? 10000000 : static_cast<std::int64_t>(SafeVal(max));
  p_.linesMin = linesMin_;
  p_.linesMax = linesMax_;
  // Any text but "False" selects folder mode, an empty cell included.
  p_.folderMode = Cell(p_.row, NewsCol::FolderMode) != "False";
  std::string target = Cell(p_.row, NewsCol::Target);
  std::string folder = p_.folderMode ? target : SplitPath(target, 0);
  if (folder.empty()) folder = St().Cnf[CnfSec::Retrieval][CnfRetrieval::MailFolder] + "/Inbox";
  p_.target = p_.folderMode ? folder : target;
  if (!EnsureDirectoryTree(folder)) {
    LogEvent(Lang(LangId::News) + " " + Lang(LangId::ProfileWord) + " " + p_.nickname + ": " +
                 Lang(LangId::UnableCreateFolder) + " " + folder,
             kCatRetrieval, true, true);
    // The failed attempt is stamped too, so NewsProfileDue counts the interval from now and an
    // automatic profile is not tried again at once.
    St().KeepDate[4 + p_.row] = SafeNow();
    return false;
  }
  if (!IsConnected() && St().PData[PD::DialWhenNeeded] == "True") seams_.Dial();
  return true;
}

bool ProfileRun::Connect() {
  auto& c = w_.NNTP1;
  ControlCall([&] {
    // A session left open by an earlier profile is closed first, and its pending events are
    // handled before the new connection starts.
    if (c.State() != nntp::prcDisconnected) {
      c.Quit();
      PumpEvents();
    }
    std::string server = p_.server;
    std::size_t colon = server.find(':');
    int port = 119;
    if (colon != std::string::npos) {
      double v = SafeVal(server.substr(colon + 1));
      // "host:8119" gives port 8119; a value outside 1 to 65535, such as "host:70000", falls back
      // to 119.
      port = v >= 1 && v <= 65535 ? static_cast<int>(v) : 119;
    }
    c.RemotePort = port;
    c.Connect(LeftOf(server, ":"));
  });
  double start = SafeNow();
  // Ends when an event changes the state, when the control is connected and idle, after three
  // minutes, or on an abort.
  Wait([&] {
    return w_.NewsState == NewsWaiting && (c.State() != nntp::prcConnected || c.Busy()) &&
           SafeNow() - start < kConnectLimit;
  });
  // Here success is the state still being NewsWaiting: a refused login, an error or a time-out
  // would each have changed it.
  if (c.State() == nntp::prcConnected && w_.NewsState == NewsWaiting && !Aborted()) return true;
  ControlCall([&] { c.Quit(); });
  // No event gave a reason, so the text says that the server did not answer.
  if (w_.NewsState == NewsWaiting) w_.NewsErrorText = Lang(LangId::ServerDidNotAnswer);
  if (!Aborted()) {
    std::string line = Lang(LangId::UnableToConnect) + " " + p_.nickname + " [" + p_.server + "]";
    if (!w_.NewsErrorText.empty()) line += "\r\n" + std::string(kSixBlanks) + w_.NewsErrorText;
    LogEvent(line, kCatRetrieval, true, true);
  }
  St().KeepDate[4 + p_.row] = SafeNow();
  return false;
}

void ProfileRun::Groups() {
  std::string list = Cell(p_.row, NewsCol::Newsgroups);
  std::vector<std::string> groups;
  long last = SplitLines(list, groups, kMaxGroupIndex, false);
  for (long i = 0; i <= last; ++i) {
    Group(groups[i]);
    if (Aborted()) return;
  }
  // last is an index, hence the + 1. An abort or an exception in a group skips this line, so the
  // cell is not reduced after an incomplete pass.
  seams_.RewriteGroupPositions(p_, last + 1);
}

void ProfileRun::Group(const std::string& g) {
  auto& c = w_.NNTP1;
  w_.NewsState = NewsWaiting;
  St().incoming.RetrievalAbort = false;
  ControlCall([&] { c.SelectGroup(Trim(g)); });
  Wait([&] { return w_.NewsState == NewsWaiting; });
  if (w_.NewsState != NewsGroupSelected || Aborted()) {
    if (!Aborted())
      LogEvent(p_.nickname + ": " + Lang(LangId::UnableSelectNewsgroup) + ": " + g, kCatNews, true,
               true);
    // A group that cannot be selected costs only itself; the loop in Groups goes on to the next
    // one.
    return;
  }
  std::int64_t first = seams_.LookUpGroupPosition(p_, g, w_.GroupFirstArticle);
  if (first < w_.GroupFirstArticle) first = w_.GroupFirstArticle;
  // Nothing new: with 150 stored and 150 as the group's last article, first is 151.
  if (first > w_.GroupLastArticle) return;
  ArticleTable table(first, w_.GroupLastArticle);
  Status(p_.nickname + ": " + Lang(LangId::ReadingHeaders) + " " + g);
  std::string save = Cell(p_.row, NewsCol::SaveList), skip = Cell(p_.row, NewsCol::DontSaveList);
  bool dedup = SafeVal(St().Cnf[CnfSec::Retrieval][CnfRetrieval::NewsDuplicateIndex]) == 1;
  // The scans come before the selection, which works on the table they fill. Each is a request
  // over the whole range, so From is read only if the lists need it and Message-ID only for the
  // duplicate filter.
  ScanHeader("Subject", FieldSubject, table);
  if (ListsNeedFrom(save, skip)) ScanHeader("From", FieldFrom, table);
  if (dedup) ScanHeader("Message-ID", FieldMessageId, table);
  ScanHeader("Lines", -1, table);
  Status(p_.nickname + ": " + Lang(LangId::Retrieving) + " " + g);
  SelectArticles(table, save, skip, linesMin_, linesMax_, esub_);
  // Must follow SelectArticles, because the filter does nothing but clear marks that are already
  // set.
  if (dedup) seams_.FilterSeenArticles(p_, table);
  if (!seams_.DownloadGroupArticles(w_, p_, table, g)) throw ProfileEnds{};
}

// Has the control write one header of all articles in the range to a temporary file and reads that
// into the table. A failed scan ends the profile, since selecting from a half-filled table would
// give wrong choices.
void ProfileRun::ScanHeader(const std::string& header, int field, ArticleTable& table) {
  std::string tmp = TempFileName(St().PData[PD::WorkFolder]);
  auto& c = w_.NNTP1;
  w_.NewsState = NewsWaiting;
  c.DocOutput().FileName = tmp;
  c.DocOutput().Option = false;
  St().incoming.RetrievalAbort = false;
  ControlCall([&] {
    // Thrown inside ControlCall, so a missing temporary file takes the same path as a failed
    // request.
    if (tmp.empty()) throw std::runtime_error("No temporary file in " + St().PData[PD::WorkFolder]);
    c.GetArticleHeaders(header, std::to_string(table.First()), std::to_string(table.Last()));
  });
  Wait([&] { return w_.NewsState == NewsWaiting; });
  bool ok = w_.NewsState == NewsDocumentDone && !tmp.empty() && !SafeDir(tmp).empty() && !Aborted();
  if (ok) ok = ReadHeaderScanFile(tmp, field, table);
  // Deleted before the result is looked at, so that neither way out leaves the file behind.
  if (!tmp.empty()) DeleteFiles(tmp);
  if (ok) return;
  if (!Aborted())
    LogEvent(Lang(LangId::UnableRetrieveNews) + " " + p_.nickname, kCatNews, true, true);
  throw ProfileEnds{};
}

void ProfileRun::ErrorExit(const std::string& description) {
  if (!Aborted())
    LogEvent(
        Lang(LangId::UnableRetrieveNews) + " " + p_.nickname + "\r\n" + kSixBlanks + description,
        kCatRetrieval, true, true);
  seams_.CloseProfileFiles();
  DeleteFiles(St().Cnf[CnfSec::Retrieval][CnfRetrieval::MailFolder] + "/ZVL2NEWS.TMP");
}

void ProfileRun::EndOfProfile() {
  // The farewell steps may fail without harm: whatever they throw is dropped, and the time stamp
  // and message count after the block are still written.
  try {
    seams_.CloseProfileFiles();
    Status(Lang(LangId::Disconnecting) + " " + p_.nickname + "...");
    auto& c = w_.NNTP1;
    ControlCall([&] { c.Quit(); });
    double start = SafeNow();
    // Unlike Wait, this does not stop for an abort, so the control gets up to twenty seconds to
    // close the connection.
    while ((c.State() == nntp::prcConnected || c.Busy()) && SafeNow() - start < kQuitLimit)
      WaitForEvents();
    LogEvent(
        p_.nickname + ":" + std::to_string(p_.FetchedCount) + " " +
            Lang(p_.FetchedCount == 1 ? LangId::ArticleDownloaded : LangId::ArticlesDownloaded) +
            " " + std::to_string(p_.SavedCount) + " " +
            Lang(p_.SavedCount == 1 ? LangId::MessageRetrieved : LangId::MessagesRetrieved),
        kCatNews, false, false);
  } catch (...) {
  }
  St().KeepDate[4 + p_.row] = SafeNow();
  St().NewMessageCount += p_.SavedCount;
}

void EndOfRun(GetNews& w, NewsSeams& seams) {
  auto& st = St();
  try {
    w.NNTP1.Quit();
  } catch (...) {
  }
  // Cleared only after all rows, because NewsProfileDue reads it for each of them.
  st.incoming.ForceNewsRetrieval = false;
  std::string text;
  if (st.NewMessageCount != 0) {
    text = std::to_string(st.NewMessageCount) + " " + Lang(LangId::NewMessages) + ".";
    SendViewerCommand('D');
  }
  st.FileBeingRetrieved.clear();
  st.mainLog->SetProgress(-1, -1, false);
  if (st.incoming.RetrievalAbort) text = Lang(LangId::Aborted) + "  " + text;
  Status(text);
  (void)SaveProgramData();
  // The job is requested when this run filed a part or the decrypt queue holds something, but not
  // while a pass is already running.
  if ((seams.PartFiled() || st.DecryptQueueCount != 0) && !st.DecryptRunning)
    RequestSchedulerJob(6);
  st.mainView->SetBusy(false);
}

}  // namespace

bool NewsProfileDue(int row, double now) {
  auto& st = St();
  // A disabled profile stays out even of a forced run; forcing overrides just the automatic
  // setting and the interval below.
  if (SafeVal(st.UserProf[row][NewsCol::Enabled]) != 1) return false;
  if (st.incoming.ForceNewsRetrieval) return true;
  if (SafeVal(st.UserProf[row][NewsCol::Automatic]) != 1) return false;
  // In milliseconds, so that an interval exactly reached is not taken as passed by a rounding
  // of the day fractions.
  double elapsed = std::round((now - st.KeepDate[4 + row]) * 86400000.0);
  // An interval of 30 is 1800000 milliseconds. Exactly that much elapsed is not yet due; one
  // millisecond more is.
  return elapsed > std::round(SafeVal(st.UserProf[row][NewsCol::Interval]) * 60000.0);
}

void RetrieveNews(GetNews& window, NewsSeams& seams) {
  bool esub = !EsubVersion().empty();
  try {
    for (int row = UserProfRow::NewsFirst; row <= UserProfRow::NewsLast; ++row) {
      St().incoming.RetrievalAbort = false;
      // The clock is read anew for each row, so time spent on earlier profiles counts towards the
      // later ones' intervals.
      if (!NewsProfileDue(row, SafeNow())) continue;
      ProfileRun profile(window, seams, row, esub);
      if (!profile.Run()) break;
    }
  } catch (const RunEnds&) {
  }
  EndOfRun(window, seams);
}

// Registers the control for AbortNewsRetrieval before the run starts. The entry stays until
// GetNewsUnload, which therefore has to run before the window's control goes away.
void GetNewsLoad(GetNews& window, NewsSeams& seams) {
  St().NewsBusy = true;
  St().incoming.NewsControl = &window.NNTP1;
  try {
    RetrieveNews(window, seams);
  } catch (const std::exception& e) {
    MsgBox(std::string("ErrorLoad\r") + e.what() + "\r0\rDebug =-1", mb::Critical, "Debug Info");
  }
}

void GetNewsUnload() {
  St().NewsBusy = false;
  St().incoming.NewsControl = nullptr;
}

void AbortNewsRetrieval() {
  auto& st = St();
  // The flag is set before the control is stopped, so a wait that wakes up through Cancel or Quit
  // already sees the abort.
  st.incoming.RetrievalAbort = true;
  if (!st.NewsBusy || !st.incoming.NewsControl) return;
  st.incoming.NewsControl->Cancel();
  st.incoming.NewsControl->Quit();
}

}  // namespace zvl
