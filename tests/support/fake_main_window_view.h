#pragma once
// A main window view for tests: counts repaints (and runs onRefresh, to act in the middle of
// a run), records what the logic switched, and answers the queue's Delete as told. The folder
// tree is the null view's: the folder is only remembered and shown. A test installs it in
// St().mainView; it takes itself out again when it goes.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/main_window.h"
#include "core/main_window_view.h"
#include "core/state.h"

namespace zvl::test {

class FakeMainWindowView : public MainWindowView {
 public:
  int refreshes = 0;
  std::function<void()> onRefresh;
  std::vector<std::pair<std::string, int>> folderTrees;
  std::vector<bool> enabled;  // EnableControls, in order
  std::vector<bool> busy;     // SetBusy, in order
  bool queueDeleteEnabled = false;
  int queueDeletes = 0;

  ~FakeMainWindowView() override {
    if (St().mainView == this) St().mainView = &NullMainWindowView();
  }

  void Refresh() override {
    ++refreshes;
    if (onRefresh) onRefresh();
  }
  void FillFolderTree(const std::string& root, int flag) override {
    folderTrees.emplace_back(root, flag);
    RememberFolder(root);
  }
  void EnableControls(bool on) override { enabled.push_back(on); }
  void SetBusy(bool on) override { busy.push_back(on); }
  bool QueueDeleteEnabled() override { return queueDeleteEnabled; }
  void QueueDelete() override { ++queueDeletes; }
};

}  // namespace zvl::test
