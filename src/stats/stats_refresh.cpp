/*
 * Runs one refresh of the remailer statistics from start to end. Run makes its checks, sets
 * StatsBusy and hands over to Body, which takes the two kinds through RefreshKind and TrySource; a
 * page with a usable table goes to Winner, a failed source to ErrorNotice. Completed and cancelled
 * runs end in Finish, an exception in ErrorExit, and both must enable the browser again and clear
 * StatsBusy. The steps share localFile_, the page in hand, and run_, which goes to the capability
 * scan and is read by OfferKeys at the end.
 */
#include "stats/stats_refresh.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "core/language.h"
#include "core/main_window_log.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/text_basics.h"
#include "core/timed_msgbox.h"
#include "core/util.h"
#include "core/window_commands.h"
#include "stats/browser_rules.h"
#include "stats/fetch_address.h"
#include "stats/stats_table.h"

namespace zvl {

namespace {

constexpr char kRefreshIndent[] = "      ";
constexpr std::size_t kErrorLogLimit = 30000;
constexpr long kLastRefreshSource = 30;
const char* const kRefreshShortName[2] = {"CPunk", "Mix"};

// Returns a reference into the settings, so ErrorNotice can write a reordered list straight back
// through it.
std::string& SourceCell(int kind) {
  return St().Cnf[CnfSec::Stats][kind == 0 ? CnfStats::CpunkStatsPages : CnfStats::MixStatsPages];
}

// True when the source box holds an address (a line with more than blanks).
bool HoldsSource(const std::string& cell) {
  return cell.find_first_not_of(" \t\r\n") != std::string::npos;
}

void RemoveFile(const std::string& path) {
  if (path.empty()) return;
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

void AddToErrorLog(const std::string& message) {
  auto& st = St();
  std::string log = st.ErrorLog + kCrLf + message;
  // Drops the oldest text first: a log of 30100 bytes loses its first 100, even in the middle of a
  // message.
  if (log.size() > kErrorLogLimit) log = log.substr(log.size() - kErrorLogLimit);
  st.ErrorLog = log;
  st.mainLog->SetErrorPicture(true);
  st.mainLog->Refresh();
  SetStatus(st.StatusText, st.StatusText2);
}

}  // namespace

std::string MoveSourceToEnd(const std::string& cell, const std::string& source) {
  // The first line that is the source itself, not one that merely holds its text.
  std::size_t at = 0;
  while (at < cell.size()) {
    std::size_t end = cell.find(kCrLf, at);
    std::size_t stop = end == std::string::npos ? cell.size() : end;
    // Whole lines are compared. With the lines a, b, c and the source a, the rest is b, c and the
    // result b, c, a.
    if (cell.compare(at, stop - at, source) == 0) {
      std::string rest =
          cell.substr(0, at) + (end == std::string::npos ? "" : cell.substr(end + 2));
      // A last line stored without a line end would otherwise run together with the source
      // appended after it.
      if (!rest.empty() && (rest.size() < 2 || rest.compare(rest.size() - 2, 2, kCrLf) != 0))
        rest += kCrLf;
      return rest + source + kCrLf;
    }
    if (end == std::string::npos) break;
    at = end + 2;
  }
  return cell;
}

StatsRefresh::StatsRefresh(FetchEngine& engine, WebClient& web, BrowserSurface& surface,
                           RefreshWindow* window)
    : engine_(engine), web_(web), surface_(surface), window_(window) {}

void StatsRefresh::Run() {
  // No statistics page ships with the program: without one a refresh would end silently and
  // leave the user with no remailers, so it says where the addresses go.
  if (!HoldsSource(SourceCell(0)) && !HoldsSource(SourceCell(1))) {
    LogEvent(Lang(LangId::NoStatsSources), 1, true, true);
    return;
  }
  std::string folder = std::filesystem::path(StatsPagePath()).parent_path().string();
  if (!EnsureDirectory(folder)) {
    LogEvent(Lang(LangId::UnableCreateAccessDirectory) + " " + folder, 1, true, true);
    return;
  }
  if (!Connected()) return;
  // Set only after the early returns, which therefore have nothing to undo; from here on Finish or
  // ErrorExit clears it.
  St().StatsBusy = true;
  // Starts afresh, so that a key offer left from an earlier run is not made again.
  run_ = CapabilityRun{};
  try {
    Body();
  } catch (const std::exception& e) {
    ErrorExit(e.what());
  }
}

bool StatsConnection() {
  auto& st = St();
  if (st.PData[PD::DialWhenNeeded] == "True" && !BrowserConnected()) {
    st.KeepDate[16] = 0;
    if (st.stats.dialer) st.stats.dialer->DialOrHangUp(true);
  }
  // Checked again because the dialing above may have brought the connection up; the question is
  // asked only when there is still none.
  if (BrowserConnected()) return true;
  return TimedMsgBox(Lang(LangId::AskRefreshWithoutConnection), 0,
                     Lang(LangId::NotConnectedInternet), 1, 2, 90) == 1;
}

bool StatsRefresh::Connected() { return StatsConnection(); }

void StatsRefresh::Body() {
  auto& st = St();
  engine_.EnableBrowser(false);
  try {
    // A throw here skips the remaining setup calls but does not stop the refresh.
    web_.WebReset();
    web_.WebAutoImages(false);
    web_.WebAutoRedirect(AutoMark(1));
  } catch (const std::exception&) {
  }
  // A stop left over from earlier browsing could otherwise end the kind loop at its first source.
  st.stats.WebCancel = false;
  if (st.stats.pageWriter) st.stats.pageWriter->WriteHead();
  for (int kind = 0; kind < 2; ++kind)
    if (!RefreshKind(kind)) break;
  if (st.stats.pageWriter) st.stats.pageWriter->WriteEnd();
  Finish();
}

bool StatsRefresh::RefreshKind(int kind) {
  auto& st = St();
  std::vector<std::string> sources;
  long last = SplitLines(SourceCell(kind), sources, kLastRefreshSource, false);
  // SplitLines gives the index of the last entry, not a count, so 2 keeps three sources and -1
  // none.
  sources.resize(static_cast<std::size_t>(last + 1));
  if (!sources.empty() && st.stats.pageWriter) st.stats.pageWriter->WriteSourceList(kind, sources);
  for (std::size_t j = 0; j < sources.size(); ++j) {
    // The first winning page ends the search for this kind. A cancel raised meanwhile keeps the
    // win but still stops the next kind.
    if (TrySource(kind, j, sources[j])) return !st.stats.WebCancel;
    if (st.stats.WebCancel) return false;
  }
  return true;
}

bool StatsRefresh::TrySource(int kind, std::size_t index, const std::string& source) {
  auto& st = St();
  SetStatus(Lang(LangId::Contacting) + " " + source, st.StatusText2);
  std::string address = source, error;
  // Kept in the member rather than a local, so that ErrorExit can delete the page when something
  // below throws.
  localFile_ = engine_.LoadDocument(address, false, true, error);
  SetStatus("", st.StatusText2);
  if (!localFile_.empty()) {
    surface_.SetStatusText(Lang(LangId::ReadingStatisticsPage));
    PageScan scan;
    {
      std::ifstream in(localFile_, std::ios::binary);
      // This throw leaves the whole run through ErrorExit; the remaining sources are not tried.
      if (!in) throw std::runtime_error("the page " + localFile_ + " cannot be opened");
      StreamPageLines lines(in);
      if (index == 0) {
        // Only a page from a local file, or one that came over HTTPS at every step, vouches
        // for itself; plain HTTP (also when it redirects to HTTPS) and finger do not.
        CapabilityPage caps(run_, engine_.LastLoadProtected());
        scan = ScanStatsPage(lines, kind, &caps);
        caps.AfterPage();
      } else {
        scan = ScanStatsPage(lines, kind, nullptr);
      }
    }
    if (scan.Wins()) {
      Winner(kind, source, scan, index == 0);
      return true;
    }
    error = Lang(LangId::No) + " " + kRefreshShortName[kind] + " " +
            Lang(LangId::StatisticsTableFoundOnPage);
    // The stream was closed with the block above, so the page can be deleted before the next
    // source is tried.
    RemoveFile(localFile_);
    localFile_.clear();
  }
  // No file and no error text means there is nothing to report, and the next source follows
  // silently.
  if (!error.empty()) ErrorNotice(kind, source, error);
  return false;
}

void StatsRefresh::ErrorNotice(int kind, const std::string& source, const std::string& error) {
  auto& st = St();
  const std::string message = Lang(LangId::UnableToLoad) + " " + kRefreshShortName[kind] + " " +
                              Lang(LangId::StatisticsFrom) + kCrLf + kRefreshIndent + source +
                              kCrLf + kRefreshIndent + error;
  LogEvent(message, 1, false, false);
  // Stays false when the pop-up is switched off, so the message then goes to the error log
  // instead.
  bool answered = false;
  if (st.PData[PD::PopUpStatsRefresh] != "False") {
    int check = 0;
    TimedMsgBox(message, 0, Lang(LangId::Error), 0, 1, 30, "", "", "",
                Lang(LangId::MoveSourceToEnd), check, answered);
    if (check == 1) {
      // Changes the stored list only: RefreshKind walks its own copy, so the order of this run
      // stays as it was.
      SourceCell(kind) = MoveSourceToEnd(SourceCell(kind), source);
      if (!st.SettingsCheckRunning) SaveSettings();
    }
  }
  if (!answered) AddToErrorLog(message);
}

void StatsRefresh::Winner(int kind, const std::string& source, const PageScan& scan, bool first) {
  auto& st = St();
  // The raw copy and the Mixmaster list are both made from localFile_, so they must come before
  // the file is removed below.
  if (st.stats.pageWriter) st.stats.pageWriter->MakeRawCopy(kind, source, localFile_);
  std::string listFile;
  if (kind == 1 && !st.Cnf[CnfSec::Remailers][CnfRemailers::MixFolder].empty() &&
      st.stats.mixListWriter)
    listFile = st.stats.mixListWriter->Write(localFile_, scan);
  // The page was fetched whole and read to its end: its rows replace the kind's
  // at once.
  st.RemStats[static_cast<std::size_t>(kind)] = scan.rows;
  LogEvent(std::string(kRefreshShortName[kind]) + " " + Lang(LangId::StatisticsUpdated) +
               (first ? "" : "  [" + Lang(LangId::NotFromFirstSource) + "]"),
           1, false, false);
  RemoveFile(localFile_);
  RemoveFile(listFile);
  localFile_.clear();
}

void StatsRefresh::Finish() {
  auto& st = St();
  st.KeepDate[3] = SafeNow();
  surface_.SetStatusText("");
  std::string error = SaveProgramData();
  if (!error.empty()) LogEvent(error, 1, true, true);
  ResetBrowser();
  BroadcastBookCommand("Remailers");
  if (window_ && window_->Visible()) window_->LoadPage(StatsPagePath());
  // Comes after saving and the browser reset, but before StatsBusy is cleared, so the refresh
  // still counts as busy while the questions are open.
  if (!st.SettingsCheckRunning) OfferKeys();
  st.StatsBusy = false;
  SetStatus("", st.StatusText2);
  st.mainLog->RefreshFileLists();  // the explorer shows the new Stats files
}

void StatsRefresh::OfferKeys() {
  auto& st = St();
  // The tests run left to right: without an offer in run_ no box appears, and UpdateKeys needs the
  // answer 1.
  if (run_.cpunkKeyOffer &&
      TimedMsgBox(Lang(LangId::AskFetchNewCypherpunkKeys), 0, Lang(LangId::PopUpCapabilityUpdate),
                  4, 2, 60) == 1 &&
      st.stats.jobs)
    st.stats.jobs->UpdateKeys(0);
  if (run_.mixKeyOffer && !st.Cnf[CnfSec::Remailers][CnfRemailers::MixFolder].empty() &&
      TimedMsgBox(Lang(LangId::AskFetchNewMixmasterKeys), 0, Lang(LangId::PopUpCapabilityUpdate), 4,
                  2, 60) == 1 &&
      st.stats.jobs)
    st.stats.jobs->UpdateKeys(1);
}

void StatsRefresh::ResetBrowser() {
  // A failing reset is swallowed because the browser, disabled in Body, must be enabled again
  // below in any case.
  try {
    web_.WebReset();
  } catch (const std::exception&) {
  }
  engine_.history.Clear();
  engine_.EnableBrowser(true);
}

void StatsRefresh::ErrorExit(const std::string& what) {
  auto& st = St();
  RemoveFile(localFile_);
  localFile_.clear();
  LogEvent(Lang(LangId::StatisticsRefreshFailed) + kCrLf + kRefreshIndent + what, 1, true, true);
  // Takes the place of the WriteEnd that Body did not reach or complete. Rows are not rolled back:
  // if Cypherpunk had already won when Mixmaster threw, its new rows stay in RemStats.
  if (st.stats.pageWriter) st.stats.pageWriter->Abandon();
  std::string error = SaveProgramData();
  if (!error.empty()) LogEvent(error, 1, false, true);
  ResetBrowser();
  st.StatsBusy = false;
  surface_.SetStatusText("");
  SetStatus("", st.StatusText2);
}

}  // namespace zvl
