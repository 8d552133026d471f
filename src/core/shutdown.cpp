#include "core/shutdown.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <functional>

#include "core/lang_ids.h"
#include "core/language.h"
#include "core/main_window.h"
#include "core/message_box.h"
#include "core/own_file_names.h"
#include "core/program_data.h"
#include "core/state.h"
#include "core/text_basics.h"
#include "core/timed_msgbox.h"
#include "core/util.h"
#include "core/window_menus.h"
#include "platform/files.h"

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
  // Every window is asked, even after one has refused.
  for (int slot = 0; slot < 10; ++slot) {
    for (int kind = 0; kind < 2; ++kind) {
      const auto& paths = kind == 0 ? st.BookPaths : st.NymBookPaths;
      const auto& windows = kind == 0 ? st.BookWindows : st.NymBookWindows;
      auto s = static_cast<std::size_t>(slot);
      if (windows[s] == nullptr && paths[s].empty()) continue;
      try {
        st.documentWindows->Close(kind, slot);
      } catch (const std::exception&) {
      }
    }
  }
}

bool IsAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// The names the program gives its own files in each folder; a file of any other name there is
// the user's and stays.
bool HeldQueueFile(const std::string& n) {  // base, 4-digit number, ".T0" / ".T1"
  return QueueEntryFileName(n, "t0") || QueueEntryFileName(n, "t1");
}
bool TagFile(const std::string& n) {
  return OwnNameForm(n, 5, 0, [](const std::string& e) { return e == "tag"; });
}
bool CacheFile(const std::string& n) {  // six random characters and the document's extension
  return OwnNameForm(n, 6, 0, [](const std::string& e) {
    return !e.empty() && e.size() <= 4 && std::all_of(e.begin(), e.end(), IsAlnum);
  });
}

void DeleteOwn(const std::string& folder, bool (*own)(const std::string&)) {
  // Never a pattern on its own: an empty setting would name the current folder.
  if (Trim(folder).empty()) return;
  for (const auto& p : ListMatching(StripTrailingBackslash(folder), "*")) {
    std::error_code ec;
    if (own(p.filename().string())) std::filesystem::remove(p, ec);
  }
}

}  // namespace

bool QueryUnloadMain() {
  auto& st = St();
  if (!AnyDocumentBusy() && st.NetBusy[0] == 0 && !st.StatsBusy) return true;
  return TimedMsgBox(Lang(LangId::AskExitWhileBusy), 0, Lang(LangId::WorkInProgressTitle), 4, 2,
                     20) == 1;
}

void DeleteLeftoverFiles() {
  auto& st = St();
  // Only files of the program's own name forms: a folder setting may point at a folder that
  // also holds the user's files.
  DeleteOwn(st.Cnf[CnfSec::Global][CnfGlobal::QueueFolder], HeldQueueFile);
  DeleteOwn(st.PData[PD::WorkFolder], WorkFolderFileName);
  DeleteOwn(UserProgramFolder().string(), TagFile);
  DeleteStatsCacheFiles(st.Cnf[CnfSec::Stats][CnfStats::CacheFolder]);
}

void DeleteStatsCacheFiles(const std::string& folder) { DeleteOwn(folder, CacheFile); }

bool UnloadMain() {
  auto& st = St();
  auto* m = st.main.get();
  if (!m || m->Tag != "Loaded") return true;  // start-up never completed: nothing to keep
  CloseDocumentWindows();
  if (st.UnloadCancelled == 1) return false;
  // The viewer's unload fills cells of the program data and writes the shown folder's index.
  try {
    Windows().Unload(Window::Viewer);
  } catch (const std::exception&) {
  }
  try {
    SaveMainWindow();
  } catch (const std::exception&) {
  }
  try {
    std::string error = SaveProgramData();
    if (!error.empty()) MsgBox(error, mb::OKOnly | mb::Critical, Lang(LangId::Error));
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
