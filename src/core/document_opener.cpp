#include "core/document_opener.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <exception>
#include <filesystem>
#include <fstream>

#include "core/language.h"
#include "core/message_box.h"
#include "core/state.h"
#include "core/util.h"
#include "core/util_text.h"
#include "core/win_services.h"
#include "core/window_commands.h"
#include "core/window_menus.h"
#include "platform/desktop.h"

namespace zvl {

namespace {

namespace fs = std::filesystem;

bool EqualNoCase(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

// The text after the last dot of the file name, lower-cased.
std::string Extension(const std::string& path) { return Lower(SplitPath(path, 3)); }

// The path without the extension of its file name (and without that dot).
std::string WithoutExtension(const std::string& path) {
  const std::string name = SplitPath(path, 1);
  const auto dot = name.rfind('.');
  if (dot == std::string::npos) return path;
  return path.substr(0, path.size() - (name.size() - dot));
}

// The book-window rule for one slot table: bring an open book's window forward, else load the
// book into an open window (newWindow false) or open a new window in a free slot.
void OpenBook(int kind, const std::string& path, bool newWindow) {
  auto& st = St();
  auto& paths = kind == 0 ? st.BookPaths : st.NymBookPaths;
  auto& inboxes = kind == 0 ? st.BookWindows : st.NymBookWindows;
  for (int slot = 0; slot < 10; ++slot) {
    if (!paths[slot].empty() && EqualNoCase(paths[slot], path)) {
      st.documentWindows->Show(kind, slot);
      return;
    }
  }
  if (!newWindow) {
    for (int slot = 0; slot < 10; ++slot) {
      DocumentInbox* inbox = inboxes[slot];
      if (paths[slot].empty() || !inbox) continue;
      inbox->cboNymTag = path;  // the "L" command loads the book named here
      inbox->tmrReload.Tag += "L";
      inbox->tmrReload.SetEnabled(true);
      return;
    }
  }
  // A new window: the first free slot (slot 0 when no window is open).
  auto free = std::find_if(paths.begin(), paths.end(), [](const auto& p) { return p.empty(); });
  if (free == paths.end()) {
    MsgBox(Lang(LangId::AllBookWindowsInUse), mb::OKOnly | mb::Critical, Lang(LangId::Error));
    return;
  }
  const int slot = static_cast<int>(free - paths.begin());
  paths[static_cast<std::size_t>(slot)] = path;
  st.documentWindows->Create(kind, slot);
}

// A replay file opens the book beside it: same folder and name, extension ".BK" (any case).
void OpenReplayBook(const std::string& path) {
  const std::string folder = SplitPath(path, 0);
  const std::string wanted = folder + SplitPath(path, 2) + ".BK";
  const std::string found = SafeDir(wanted);
  if (found.empty()) {
    MsgBox(Lang(LangId::ReplayBookMissing), mb::OKOnly | mb::Critical, Lang(LangId::FileNotFound));
    return;
  }
  OpenDocument(folder + found, false);
}

// Anything else goes to the desktop's "open" action, after a question when it may run a program.
void OpenOnDesktop(const std::string& path) {
  if (OpeningMayRunProgram(path) && St().ui) {
    int answer =
        MsgBox(Lang(LangId::OpenMayRun) + "\r\r" + path,
               mb::YesNo | mb::Exclamation | mb::DefaultButton2, Lang(LangId::OpenDocument));
    if (answer != mb::Yes) return;
  }
  HandToDesktop({"xdg-open", path});
}

// A web or mail address, which the desktop opens in its browser or mail program.
bool IsAddress(const std::string& path) {
  const std::string lower = Lower(path.substr(0, 8));
  for (const char* scheme : {"http://", "https://", "ftp://", "mailto:"})
    if (lower.rfind(scheme, 0) == 0) return true;
  return false;
}

bool IsRunnableType(const std::string& mime) {
  static const char* const kKinds[] = {"script",     "executable",   "x-desktop", "x-sharedlib",
                                       "msdownload", "x-msi",        "x-python",  "x-perl",
                                       "x-ruby",     "java-archive", "x-php"};
  for (const char* k : kKinds)
    if (mime.find(k) != std::string::npos) return true;
  return false;
}

}  // namespace

bool OpeningMayRunProgram(const std::string& path) {
  struct stat sb {};
  if (::stat(path.c_str(), &sb) != 0) return true;
  if (S_ISREG(sb.st_mode) && (sb.st_mode & 0111) != 0) return true;
  if (Extension(path) == "desktop") return true;
  std::array<char, 2> head{};
  std::ifstream in(path, std::ios::binary);
  if (in.read(head.data(), 2) && head[0] == '#' && head[1] == '!') return true;
  const std::string mime = MimeTypeOfName(SplitPath(path, 1));
  return mime.empty() || mime == "application/octet-stream" || IsRunnableType(mime);
}

bool HandToDesktop(const std::vector<std::string>& argv) {
  std::string error;
  if (St().desktop->Start(argv, &error)) return true;
  std::string text = Lang(LangId::DesktopOpenFailed);
  if (!argv.empty()) text += "\r\r" + argv.back();
  if (!error.empty()) text += "\r\r" + error;
  MsgBox(text, mb::OKOnly | mb::Exclamation, Lang(LangId::OpenDocument));
  return false;
}

bool StartDetachedProgram(const std::vector<std::string>& argv, std::string* error, int watchMs) {
  return StartDesktopProgram(
      argv, watchMs, [] { PumpEvents(); }, error);
}

Desktop& ProgramDesktop() {
  struct Detached : Desktop {
    bool Start(const std::vector<std::string>& argv, std::string* error) override {
      return StartDetachedProgram(argv, error);
    }
  };
  static Detached desktop;
  return desktop;
}

bool OpenDocument(const std::string& given, bool newWindow) {
  bool handled = false;
  try {
    std::string path = given;
    if (!path.empty() && path[0] == '"') {
      const auto close = path.find('"', 1);
      path = path.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    }
    if (IsAddress(path)) {
      HandToDesktop({"xdg-open", path});
      return true;
    }
    if (IsDirectory(path)) {
      HandToDesktop({"xdg-open", path});
      return true;
    }
    path = StripTrailingBackslash(path);
    std::error_code ec;
    if (path.empty() || !fs::exists(path, ec)) return false;
    const std::string ext = Extension(path);
    if (ext == "bk" || ext == "tbk") {
      OpenBook(0, path, newWindow);
    } else if (ext == "nbk") {
      OpenBook(1, path, newWindow);
    } else if (ext == "q0" || ext == "q1" || ext == "t0" || ext == "t1") {
      const std::string base = WithoutExtension(path);
      St().documentWindows->ViewQueued(
          base, std::string(1, static_cast<char>(std::toupper(ext[0]))), "[" + base + "]");
    } else if (!ext.empty() && ext[0] == '_') {
      OpenReplayBook(path);
    } else {
      OpenOnDesktop(path);
    }
    handled = true;  // only once the action is taken: a failure in it leaves False
  } catch (const std::exception& e) {
    MsgBox(Lang(LangId::UnexpectedError) + "\r" + e.what(), mb::OKOnly | mb::Critical,
           Lang(LangId::OpenDocument));
  }
  return handled;
}

}  // namespace zvl
