#pragma once
// A loaded main window on the manual clock with the scheduler installed, a queue folder, a
// dialer that records its calls and fake jobs that record when they start.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/main_window.h"
#include "core/program_clock.h"
#include "core/state.h"
#include "core/window_menus.h"
#include "mainwin/scheduler.h"
#include "stats/refresh_seams.h"
#include "support/fake_connection.h"
#include "support/fake_program_windows.h"
#include "support/state_fixture.h"

namespace zvl::test {

class RecordingDialer : public ConnectionDialer {
 public:
  void DialOrHangUp(bool dial) override { calls.push_back(dial ? "dial" : "hang up"); }
  std::vector<std::string> calls;
};

// The program's windows as far as the scheduler is concerned: F8 and the Abort Connection menu
// item run the real AbortConnections.
struct SchedulerWindows : FakeProgramWindows {
  void AbortConnections() override { zvl::AbortConnections(); }
};

class SchedulerTest : public ::testing::Test {
 protected:
  SchedulerTest() {
    fx.clock.Set(std::chrono::system_clock::from_time_t(1797580800));  // 2026-12-18 08:00 UTC
    begin = fx.clock.Now();
    auto& st = St();
    auto& m = LoadMainWindowModel();
    m.Tag = "Loaded";
    st.Windows = &windows;
    InstallScheduler();
    queue = fx.dir.path() / "Queue";
    std::filesystem::create_directories(queue);
    st.Cnf[CnfSec::Global][CnfGlobal::QueueFolder] = queue.string();
    st.pgp.connection = &line;
    st.stats.dialer = &dialer;
    auto record = [this](const char* what) {
      return [this, what] { starts.push_back(Stamp(what)); };
    };
    st.mainwin.jobs.SendQueue = record("send");
    st.mainwin.jobs.RetrieveMail = [this] {
      starts.push_back(Stamp("mail"));
      St().mainwin.MailForced = false;  // as the retrieval does at its end
    };
    st.mainwin.jobs.GetNews = [this] {
      starts.push_back(Stamp("news"));
      St().incoming.ForceNewsRetrieval = false;
    };
    st.mainwin.jobs.LoadDecrypt = [this] {
      starts.push_back(Stamp("decrypt"));
      St().DecryptRunning = false;  // the window's pass has run and unloaded it
    };
    for (int n : {4, 286, 294, 301, 406, 765}) st.LangText[n] = "L" + std::to_string(n);
    m.tabTags[1] = "Queue";
    // Every job ran just now: nothing is due by its schedule until a test says so.
    st.KeepDate.fill(SafeNow());
  }
  ~SchedulerTest() override { St().Windows = nullptr; }

  MainWindowModel& Main() { return *St().main; }
  // "what@ms", the milliseconds since the test began.
  std::string Stamp(const char* what) const {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(fx.clock.Now() - begin).count();
    return std::string(what) + "@" + std::to_string(ms);
  }
  void Advance(long long ms) { fx.clock.AdvanceMs(ms); }
  void MakeDue(std::size_t keepDate) { St().KeepDate[keepDate] = 0; }
  void QueueFile(const std::string& name) { std::ofstream(queue / name) << "x"; }
  // Mail profile 0 (or news profile 31): enabled, checked automatically every 5 minutes.
  void AutoProfile(std::size_t p) {
    auto& row = St().UserProf[p];
    row[0] = "1";
    row[1] = "1";
    row[9] = "5";
  }

  StateFixture fx;
  TimePoint begin;
  SchedulerWindows windows;
  RecordingDialer dialer;
  FakeConnection line;
  bool& connected = line.connected;
  std::filesystem::path queue;
  std::vector<std::string> starts;
};

}  // namespace zvl::test
