#include "core/shutdown.h"

#include <exception>

#include "core/language.h"
#include "core/main_window.h"
#include "core/program_data.h"
#include "core/state.h"
#include "core/timed_msgbox.h"
#include "core/util.h"

namespace zvl {

namespace {

bool AnyDocumentBusy() {
  for (const auto& kind : St().DocumentBusy)
    for (auto flag : kind)
      if (flag != 0) return true;
  return false;
}

void CloseDocumentWindows() {
  auto& st = St();
  st.UnloadCancelled = 0;
  auto* m = st.main.get();
  if (!m || !m->CloseDocumentWindow) return;
  // Every window is asked, even after one has refused.
  for (int slot = 0; slot < 10; ++slot) {
    for (int kind = 0; kind < 2; ++kind) {
      const auto& paths = kind == 0 ? st.BookPaths : st.NymBookPaths;
      const auto& windows = kind == 0 ? st.BookWindows : st.NymBookWindows;
      auto s = static_cast<std::size_t>(slot);
      if (windows[s] == nullptr && paths[s].empty()) continue;
      try {
        m->CloseDocumentWindow(kind, slot);
      } catch (const std::exception&) {
      }
    }
  }
}

void DeleteIn(const std::string& folder, const std::string& pattern) {
  // Never a pattern on its own: an empty setting would name the current folder.
  if (Trim(folder).empty()) return;
  DeleteFiles(StripTrailingBackslash(folder) + "/" + pattern);
}

}  // namespace

bool QueryUnloadMain() {
  auto& st = St();
  if (!AnyDocumentBusy() && st.NetBusy[0] == 0 && !st.StatsBusy) return true;
  return TimedMsgBox(Lang(443), 0, Lang(441), 4, 2, 20) == 1;
}

void DeleteLeftoverFiles() {
  auto& st = St();
  DeleteIn(st.Cnf[0][1], "*.T*");
  DeleteIn(st.PData[10], "*.tmj");
  DeleteIn(UserProgramFolder().string(), "*.tag");
  const std::string cache = st.Cnf[3][19];
  if (!Trim(cache).empty() && !SafeDir(StripTrailingBackslash(cache) + "/*.*").empty())
    DeleteIn(cache, "*.*");
}

bool UnloadMain() {
  auto& st = St();
  auto* m = st.main.get();
  if (!m || m->Tag != "Loaded") return true;  // start-up never completed: nothing to keep
  CloseDocumentWindows();
  if (st.UnloadCancelled == 1) return false;
  try {
    SaveMainWindow();
  } catch (const std::exception&) {
  }
  try {
    std::string error = SaveProgramData();
    if (!error.empty() && st.ui) st.ui->MsgBox(error, mb::OKOnly | mb::Critical, Lang(4));
  } catch (const std::exception&) {
  }
  try {
    DeleteLeftoverFiles();
  } catch (const std::exception&) {
  }
  m->tmrSession.SetEnabled(false);
  m->tmrDOS.SetEnabled(false);
  return true;
}

}  // namespace zvl
