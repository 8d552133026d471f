#pragma once
// The main window's log and operations for tests without a main window model: records what
// the logic wrote and asked for, and answers SendingQueue and the error picture as told. A test
// installs it in St().mainLog; it takes itself out again when it goes.
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "core/main_window_log.h"
#include "core/state.h"

namespace zvl::test {

class FakeMainWindowLog : public MainWindowLog {
 public:
  struct Progress {
    long max = 0, value = 0;
    bool visible = false;
  };

  int refreshes = 0;
  std::string log;  // every entry, in order
  std::vector<int> popUpsOff;
  bool errorPicture = false;
  std::vector<std::pair<std::string, std::string>> statuses;
  int wakeUps = 0;
  std::vector<Progress> progress;  // as asked (-1: keep)
  std::array<std::string, 2> viewerStat;
  int fileListRefreshes = 0;
  std::vector<std::string> mainListRefreshes;
  int dosWaitStops = 0;
  std::vector<std::pair<bool, bool>> dialOptions;
  bool sendingQueue = false;
  int queueStops = 0;

  FakeMainWindowLog() { St().mainLog = this; }
  ~FakeMainWindowLog() override {
    if (St().mainLog == this) St().mainLog = &NullMainWindowLog();
  }

  void Refresh() override { ++refreshes; }
  void AppendLog(const std::string& entry) override { log += entry; }
  void PopUpSwitchedOff(int category) override { popUpsOff.push_back(category); }
  void SetErrorPicture(bool visible) override { errorPicture = visible; }
  bool ErrorPictureShown() override { return errorPicture; }
  void ShowStatus(const std::string& t1, const std::string& t2) override {
    statuses.emplace_back(t1, t2);
  }
  void WakeScheduler() override { ++wakeUps; }
  void SetProgress(long max, long value, bool visible) override {
    progress.push_back({max, value, visible});
  }
  void SetViewerStatus(int index, const std::string& text) override {
    viewerStat[static_cast<std::size_t>(index)] = text;
  }
  bool ViewerStatus(std::array<std::string, 2>& texts) override {
    texts = viewerStat;
    return true;
  }
  void RefreshFileLists() override { ++fileListRefreshes; }
  void RefreshMainLists(const std::string& which) override { mainListRefreshes.push_back(which); }
  void StopDosWait() override { ++dosWaitStops; }
  void SetDialOptions(bool dial, bool hangUp) override { dialOptions.emplace_back(dial, hangUp); }
  bool SendingQueue() override { return sendingQueue; }
  void StopSendingQueue() override { ++queueStops; }
};

}  // namespace zvl::test
