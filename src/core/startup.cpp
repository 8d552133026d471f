#include "core/startup.h"

#include <exception>
#include <functional>
#include <system_error>

#include <unistd.h>

#include "core/config_file.h"
#include "core/lang_ids.h"
#include "core/language.h"
#include "core/leftover_temporaries.h"
#include "core/mail_date.h"
#include "core/main_window.h"
#include "core/message_box.h"
#include "core/message_file.h"
#include "core/program_clock.h"
#include "core/program_data.h"
#include "core/program_title.h"
#include "core/queue_recovery.h"
#include "core/scrambler.h"
#include "core/state.h"
#include "core/util.h"
#include "core/win_services.h"
#include "platform/files.h"
#include "platform/user_folder.h"

namespace zvl {

namespace {

namespace fs = std::filesystem;

// Every step but the language step runs under one trap: a failure is shown and start-up goes
// on with the next step.
void Step(const std::function<void()>& step) {
  try {
    step();
  } catch (const std::exception& e) {
    MsgBox(std::string("An error occured during load") + "\r" + e.what(), mb::OKOnly | mb::Critical,
           kProgramTitle);
  }
}

bool HoldsDataFile(const std::string& folder) {
  return !SafeDir(folder + "/ZVLData.*").empty() || !SafeDir(folder + "/ZVLConf.*").empty();
}

void ChooseDataFolder(const std::string& commandLine) {
  auto& st = St();
  st.DataDir.clear();
  const fs::path fallback = UserProgramFolder() / "Config";
  std::string candidate = StripTrailingBackslash(commandLine);
  if (!candidate.empty() && EnsureDirectory(candidate)) {
    if (HoldsDataFile(candidate))
      st.DataDir = candidate;
    else
      MsgBox("No data files found in specified folder: \r" + candidate +
                 "\r\rZorvel uses this data folder instead:\r" + fallback.string(),
             mb::OKOnly | mb::Critical, "File Not Found");
  }
  if (st.DataDir.empty()) st.DataDir = fallback;
}

// The first copy of the shipped data file is private from the start: it soon holds the
// user's addresses and key passphrases.
void CopyShippedFile(const fs::path& shipped, const fs::path& target) {
  std::string bytes;
  // A failed copy is not reported: the box that follows says what is missing.
  if (ReadFileBytes(shipped, bytes)) WriteFileAtomic(target, bytes, nullptr, 0600);
}

void LoadDataFile() {
  auto& st = St();
  const fs::path data = st.DataDir / kProgramDataFileName;
  const fs::path shipped = st.AppDir / kProgramDataInitialName;
  if (EnsureDirectory(st.DataDir.string()) && SafeDir(data.string()).empty() &&
      !SafeDir(shipped.string()).empty())
    CopyShippedFile(shipped, data);
  if (!SafeDir(data.string()).empty()) {
    LoadProgramData();
    return;
  }
  const std::string app = st.AppDir.string();
  MsgBox("Program data file " + data.string() +
             " and backup files are missing.  Reinstallation is recommended.\r\rIf this file is "
             "located elsewhere, you must specify its folder in the shortcut used to run "
             "Zorvel.\r\rFor example:\r\r     " +
             app + "/ZVL2 /home/user/ZVL/ConfigFolder",
         mb::OKOnly | mb::Critical, "File Not Found");
}

// False when the program must end (a Secure Mode passphrase given up).
bool LoadConfiguration() {
  auto& st = St();
  fs::path file = st.DataDir / kConfigFileName;
  // Secure Mode may switch itself on or off here and hands over the decrypted copy to read.
  if (!st.secureConfig->Open(file)) return false;
  const fs::path decrypted = file;
  if (SafeDir(file.string()).empty()) file = st.AppDir / kConfigInitialName;
  if (SafeDir(file.string()).empty()) {
    MsgBox(Lang(LangId::ConfigFileMissing) + "\r" + file.string(), mb::OKOnly | mb::Critical,
           Lang(LangId::FileNotFound));
  } else {
    // A decrypted copy is wiped after the reading: an error names the file the user has.
    bool copy = SecureModeOn() && file == decrypted && file != st.DataDir / kConfigFileName;
    std::string error = ReadConfigFile(file, copy ? st.DataDir / kConfigSecureName : fs::path());
    if (!error.empty()) MsgBox(error, mb::OKOnly | mb::Critical, Lang(LangId::Error));
  }
  if (SecureModeOn()) st.secureConfig->Close(decrypted);
  return true;
}

}  // namespace

std::string MakeBinaryChars() {
  std::string s;
  for (int c = 128; c <= 255; ++c) s += static_cast<char>(c);
  s += '\0';
  s += static_cast<char>(26);
  return s;
}

void FillSendToMenu() {
  auto* m = St().main.get();
  if (!m) return;
  long hive = 0x80000001L;  // the user's own settings
  std::string folder = StripTrailingBackslash(RegGetString(
      "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "SendTo", hive));
  m->mnuSendTo.clear();
  if (folder.empty() || !IsDirectory(folder)) return;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end && m->mnuSendTo.size() < 10;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // A folder (or a link to one) takes copies of the files sent to it.
    if (it->is_directory(ec)) {
      m->mnuSendTo.push_back({name, folder + "/" + name});
      continue;
    }
    if (!it->is_regular_file(ec)) continue;
    // The Linux forms of a shortcut: a desktop entry, or a program the user may run.
    bool desktop = WildcardMatch("*.desktop", name);
    bool program = ::access(it->path().c_str(), X_OK) == 0;
    if (!desktop && !program) continue;
    m->mnuSendTo.push_back({SplitPath(name, 2), folder + "/" + name});
  }
  m->mnuSelectSendToVisible = !m->mnuSendTo.empty();
  m->Changed();
}

StartResult RunStartup(const fs::path& appDir, const std::string& commandLine) {
  auto& st = St();
  auto& m = *st.main;
  Step([&] {
    m.keyPreview = true;
    st.BinaryChars = MakeBinaryChars();
    st.AppDir = StripTrailingBackslash(appDir.string());
    // Nothing is ever written into an installed program folder, nor one the user cannot write.
    if (st.UserDir.empty()) st.UserDir = FindUserProgramFolder(st.AppDir);
    st.TimeZoneOffset = GetTimeZoneOffset();
    st.ClockDelta = -1.0;
    st.PassphraseScrambleKey = NewScrambleKey();
    InitBuiltInLanguageTexts();
  });
  Step([&] { ChooseDataFolder(commandLine); });
  // A message write that a crash cut short is undone before anything reads the store.
  Step([&] { FinishInterruptedWrites(); });
  Step([&] { LoadDataFile(); });
  if (!LoadLanguageFile().ok) {
    st.main.reset();
    return StartResult::EndProgram;
  }
  Step([&] { RestoreMainWindowFirst(); });
  Step([&] {
    st.ErrorLog = Lang(LangId::ErrorLogTitle) + "   " + FormatMailDate(1, SafeNow()) + "\r\n";
  });
  bool keepRunning = true;
  Step([&] { keepRunning = LoadConfiguration(); });
  if (!keepRunning) {
    st.main.reset();
    return StartResult::EndProgram;
  }
  // Before the queue is first listed: what an end in the middle of queue work left goes.
  Step([&] { RecoverQueueFolder(st.Cnf[CnfSec::Global][CnfGlobal::QueueFolder]); });
  // And what it left under a temporary name in the work folder, the mail store and here.
  Step([&] { RemoveLeftoverTemporaries(); });
  // An upgraded configuration may have reset the queue list's widths.
  Step([&] {
    for (std::size_t k = 0; k < 8 && k < m.lstQColumns.size(); ++k)
      m.lstQColumns[k].width = static_cast<int>(SafeVal(st.PData[PD::QueueColumnWidthFirst + k]));
  });
  Step([&] { RefreshMainLists(""); });
  try {
    RestoreMainWindowSecond();
  } catch (const std::exception&) {
    // The explorer's tree and combos are a convenience: start-up goes on without them.
  }
  Step([&] { FillSendToMenu(); });
  // Restoring the latency box asked for a scheduler pass; none may run before the first
  // activation, which finds the request flag still set.
  m.SendProfileInUse = -1;
  m.tmrSession.SetEnabled(false);
  m.firstActivationDue = true;
  return StartResult::Loaded;
}

}  // namespace zvl
