#include "core/dos_runner.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>

#include "core/dos_process.h"
#include "core/language.h"
#include "core/main_window.h"
#include "core/message_box.h"
#include "core/shell_quote.h"
#include "core/state.h"
#include "core/text_basics.h"
#include "core/util.h"
#include "platform/files.h"
#include "platform/random.h"

namespace zvl {

namespace fs = std::filesystem;

namespace {

constexpr char kTagExtension[] = ".TAG";
constexpr char kOldWipeDefault[] = "zapfile /9";
// The kernel's limit for one argument (MAX_ARG_STRLEN), its final NUL included.
constexpr std::size_t kArgumentLimit = 32 * 4096;
constexpr std::size_t kMaxSecret = 4096;

// Overwrites a passphrase with "@" however the run ends.
struct SecretWiper {
  std::string* secret;
  ~SecretWiper() {
    if (secret) std::fill(secret->begin(), secret->end(), '@');
  }
};

// Keeps the waited job's tag in DosJobTag for the run and clears it however the run ends,
// unless another party has already taken it away (a closing book window abandons the wait).
struct JobTag {
  std::string tag;
  ~JobTag() { Release(); }
  void Take() {
    tag = RandomName(5);
    St().DosJobTag = tag;
  }
  void Release() {
    if (!tag.empty() && St().DosJobTag == tag) St().DosJobTag.clear();
  }
};

struct ScopedFd {
  int fd = -1;
  ~ScopedFd() { Close(); }
  void Close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

fs::path HelperPath() { return St().AppDir / kDosHelperName; }

bool HelperPresent() {
  std::error_code ec;
  fs::path p = HelperPath();
  return fs::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0;
}

bool DisplayPresent() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* v = std::getenv(name);
    if (v && *v) return true;
  }
  return false;
}

// The desktop's terminal program ($TERMINAL, else x-terminal-emulator); empty when none.
std::string TerminalProgram() {
  const char* chosen = std::getenv("TERMINAL");
  if (chosen && *chosen) {
    std::string found = FindProgram(chosen);
    if (!found.empty()) return found;
  }
  return FindProgram("x-terminal-emulator");
}

// The program's argument list, in a terminal window when the style asks for a visible window
// and there is a desktop to show it on; else hidden.
std::vector<std::string> WindowedArgv(std::vector<std::string> argv, long windowStyle) {
  if (windowStyle == dos::Hidden || !DisplayPresent()) return argv;
  std::string terminal = TerminalProgram();
  if (terminal.empty()) return argv;
  argv.insert(argv.begin(), {terminal, "-e"});
  return argv;
}

// The signing moment for the programs started while the clock is shifted.
std::vector<std::string> StampEnvironment() {
  std::string stamp = PgpStampText();
  if (stamp.empty()) return {};
  return {std::string(kSigningTimeVariable) + "=" + stamp};
}

std::string DateStamp() {
  std::tm tm = TmFromDate(SafeNow());
  char buf[64];
  std::size_t n = std::strftime(buf, sizeof buf, "%d %b %Y %H:%M:%S", &tm);
  return std::string(buf, n);
}

// The output file: a new "<4 random>.tmj" in the work folder, made exclusively with mode
// 0600, holding the header the output is appended to. Empty with `error` set on failure.
std::string MakeDosOutputFile(const std::string& folder, const std::string& shown,
                              std::string& error) {
  std::string work = StripTrailingBackslash(St().PData[PD::WorkFolder]);
  if (work.empty()) return error = "no work folder is set", std::string();
  std::string path;
  ScopedFd out;
  for (int attempt = 0; attempt < 1000 && out.fd < 0; ++attempt) {
    path = work + "/" + RandomName(4) + ".tmj";
    out.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (out.fd < 0 && errno != EEXIST) return error = path + ": " + std::strerror(errno), "";
  }
  if (out.fd < 0) return error = "no free output file name in " + work, std::string();
  std::string text = path + "     " + DateStamp() + kCrLf;
  text += "DOS Path: " + (folder.empty() ? UserProgramFolder().string() : folder) + kCrLf;
  text += std::string("DOS Command:") + kCrLf + shown + kCrLf + kCrLf + kCrLf + "Output:" + kCrLf;
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(out.fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = path + ": " + std::strerror(errno);
      ::unlink(path.c_str());
      return {};
    }
    done += static_cast<std::size_t>(n);
  }
  return path;
}

// The read end of a pipe that holds the passphrase as one line; -1 with `error` on failure.
int PassphrasePipe(const std::string& secret, std::string& error) {
  if (secret.size() > kMaxSecret) return error = "the passphrase is too long", -1;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return error = std::strerror(errno), -1;
  ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
  std::string line = secret + "\n";
  ssize_t n = ::write(fds[1], line.data(), line.size());
  std::fill(line.begin(), line.end(), '@');
  ::close(fds[1]);
  if (n != static_cast<ssize_t>(line.size())) {
    ::close(fds[0]);
    return error = "the passphrase cannot be handed on", -1;
  }
  return fds[0];
}

// The folder as one single-quoted shell word, whatever it holds.
std::string QuotedWord(const std::string& value) {
  std::string out = "'";
  for (char c : value) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string HelperLine(const std::string& command, char letter, const std::string& tag,
                       const std::string& outputFile, const std::string& folder) {
  std::string line = tag.empty() ? std::string() : "T" + tag;
  line += letter;
  line += command;
  if (!outputFile.empty()) line += ">>" + ShellQuote(outputFile);
  std::string f = StripTrailingBackslash(folder);
  // Always quoted (never bare), so no folder text can end the folder early.
  if (!f.empty()) line = ":" + QuotedWord(f) + "::" + line;
  return line;
}

struct Launch {
  std::string line;
  long windowStyle = 0;
  std::string outputFile;
  int passFd = -1;
};

// Starts the helper; waits for it in mode 0. False with `error` when it cannot be started.
bool StartHelper(const Launch& l, int mode, std::string& error) {
  SpawnRequest r;
  // A terminal emulator may not hand our descriptors on: a run that carries a passphrase is
  // always hidden.
  long style = l.passFd >= 0 ? dos::Hidden : l.windowStyle;
  r.argv = {HelperPath().string(), l.line};
  std::vector<std::string> shown = WindowedArgv(r.argv, style);
  bool hidden = shown.size() == r.argv.size();
  r.argv = shown;
  // The helper runs in the user's own program folder: commands without a folder of their own
  // run there, and the helper leaves its job tag there.
  r.cwd = UserProgramFolder().string();
  r.passFd = l.passFd;
  r.setEnv = StampEnvironment();
  ScopedFd errors;
  // Hidden, what the command says on its error channel goes into the output file as well.
  if (hidden && !l.outputFile.empty())
    errors.fd = ::open(l.outputFile.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
  r.stderrFd = errors.fd;
  if (mode == dos::Wait) {
    long code = 0;
    return StartAndWait(r, dos::WaitLimitMs, dos::StillActive, code, error);
  }
  return StartDetached(r, error);
}

void RuntimeFailure(const std::string& description, bool tagged, JobTag& job) {
  if (tagged) {
    if (auto* m = St().main.get()) m->tmrDOS.SetEnabled(false);
    job.Release();
  }
  MsgBox(Lang(LangId::UnexpectedError) + kCrLf + description, mb::OKOnly | mb::Critical,
         Lang(LangId::OutsideCommand));
}

// Waits, letting events run, while an earlier waited job is still running. True when the tag
// is then free; false when a waited run further down this call stack still holds it (it
// resumes only after this run returns, so waiting for it would never end).
bool WaitForFreeTag(MainWindowModel& m) {
  auto& st = St();
  while (!st.DosJobTag.empty() && m.tmrDOS.Enabled()) WaitForEvents();
  return st.DosJobTag.empty();
}

void WaitForJob(const std::shared_ptr<MainWindowModel>& m, const std::string& tag,
                const std::string& outputFile) {
  m->tmrDOS.Tag.clear();
  m->tmrDOS.SetEnabled(true);
  while (m->tmrDOS.Enabled()) WaitForEvents();
  std::error_code ec;
  fs::remove(UserProgramFolder() / (tag + kTagExtension), ec);
  if (m->tmrDOS.Tag == "TIMEOUT" && !outputFile.empty() && outputFile != "NUL")
    fs::remove(outputFile, ec);
}

}  // namespace

std::size_t DosLineLimit() { return kArgumentLimit - 1; }

void RunDosCommand(const std::string& command, int& windowStyle, std::string& outputFile,
                   const std::string& displayText, const std::string& folder, int mode,
                   std::string* passphrase) {
  SecretWiper wiper{passphrase};
  auto& st = St();
  const bool hasSecret = passphrase && !passphrase->empty();
  if (windowStyle == dos::Paused) mode = dos::WaitJob;
  // The waited job needs the main window's timer and an event pump to wait with; without
  // them the run waits for its helper instead.
  std::shared_ptr<MainWindowModel> main = st.main;
  JobTag job;
  if (mode == dos::WaitJob) {
    if (main && st.pump->RunsEvents() && WaitForFreeTag(*main)) {
      InstallDosTimer(*main);
      job.Take();
    } else {
      mode = dos::Wait;
    }
  }
  const bool tagged = !job.tag.empty();
  // Whenever no output file is made the caller finds the empty text, "NUL" included.
  const bool wantsFile = mode != dos::Start && outputFile != "NUL";
  if (!HelperPresent()) {
    outputFile.clear();
    MsgBox(Lang(LangId::DosHelperMissing), mb::OKOnly | mb::Critical, Lang(LangId::FileNotFound));
    return;
  }
  if (wantsFile) {
    std::string error;
    std::string made =
        MakeDosOutputFile(folder, displayText.empty() ? command : displayText, error);
    if (made.empty()) {
      outputFile.clear();
      return RuntimeFailure(error, tagged, job);
    }
    outputFile = made;
  } else {
    outputFile.clear();
  }
  char letter = windowStyle == dos::Paused ? 'P' : 'D';
  if (windowStyle > 6) windowStyle = dos::Paused;
  if (!displayText.empty() || hasSecret) letter = static_cast<char>(std::tolower(letter));
  Launch launch;
  launch.line = HelperLine(command, letter, job.tag, outputFile, folder);
  launch.windowStyle = windowStyle;
  launch.outputFile = outputFile;
  if (launch.line.size() > DosLineLimit()) {
    outputFile.clear();
    MsgBox(Lang(LangId::CommandLineTooLong) + kCrLf + kCrLf + displayText,
           mb::OKOnly | mb::Critical, Lang(LangId::OutsideCommand));
    return;
  }
  ScopedFd pass;
  std::string error;
  if (hasSecret) {
    pass.fd = PassphrasePipe(*passphrase, error);
    if (pass.fd < 0) return RuntimeFailure(error, tagged, job);
  }
  launch.passFd = pass.fd;
  bool started = StartHelper(launch, mode, error);
  pass.Close();
  if (mode == dos::Wait) return;  // a helper that cannot start leaves no output: callers see that
  if (!started) return RuntimeFailure(error, tagged, job);
  if (tagged) WaitForJob(main, job.tag, outputFile);
}

void RunDosCommand(const std::string& command, int windowStyle, const std::string& outputFile,
                   const std::string& displayText, const std::string& folder, int mode,
                   std::string* passphrase) {
  std::string out = outputFile;
  RunDosCommand(command, windowStyle, out, displayText, folder, mode, passphrase);
}

bool ShellWait(const std::vector<std::string>& argv, long windowStyle, long& timeoutMs,
               long& exitCode) {
  SpawnRequest r;
  r.argv = WindowedArgv(argv, windowStyle);
  r.setEnv = StampEnvironment();
  long limit = timeoutMs;
  if (timeoutMs == 0) timeoutMs = -1;
  std::string error;
  try {
    return StartAndWait(r, limit < 0 ? 0 : limit, dos::StillActive, exitCode, error);
  } catch (...) {
    return false;
  }
}

void WipeFile(const std::string& path) {
  for (;;) {
    if (path.empty() || SafeDir(path).empty()) return;
    std::string shortPath = ShortPathName(path);
    if (!shortPath.empty()) {
      std::string wipe = Trim(St().PData[PD::WipeCommand]);
      if (wipe.empty() || Lower(wipe) == kOldWipeDefault) wipe = kDefaultWipeCommand;
      // A name starting with "-" must not read as an option of the wipe program.
      if (shortPath[0] == '-') shortPath = "./" + shortPath;
      RunDosCommand(wipe + " " + ShellQuote(shortPath), dos::Hidden, "NUL", "", "", dos::Wait);
    }
    if (SafeDir(path).empty()) return;
    if (!St().ui) return;
    int answer = MsgBox(Lang(LangId::UnableWipeFile) + " " + path, mb::RetryCancel | mb::Critical,
                        Lang(LangId::Error));
    if (answer != mb::Retry) return;
  }
}

void DosTimerTick() {
  auto& st = St();
  auto* m = st.main.get();
  if (!m) return;
  Timer& t = m->tmrDOS;
  std::error_code ec;
  const fs::path tagFile = UserProgramFolder() / (st.DosJobTag + kTagExtension);
  if (st.DosJobTag.empty() || fs::exists(tagFile, ec)) {
    t.SetEnabled(false);
    return;
  }
  long count = static_cast<long>(SafeVal(t.Tag)) + 1;
  t.Tag = std::to_string(count);
  long limit = dos::WaitLimitMs / (t.Interval() > 0 ? t.Interval() : 400);
  if (count > limit) {
    t.SetEnabled(false);
    t.Tag = "TIMEOUT";
  }
}

void InstallDosTimer(MainWindowModel& main) {
  if (!main.tmrDOS.OnTick) main.tmrDOS.OnTick = DosTimerTick;
}

std::string DosErrorDetails(const std::string& outputPath) {
  constexpr std::size_t kShown = 31000;
  if (outputPath.empty() || SafeDir(outputPath).empty()) return {};
  std::FILE* f = std::fopen(outputPath.c_str(), "rb");
  if (!f) return {};
  std::string text(kShown, '\0');
  std::size_t n = std::fread(text.data(), 1, kShown, f);
  bool failed = std::ferror(f) != 0;
  SafeClose(f);
  if (failed) return {};
  text.resize(n);
  std::erase(text, '\a');
  return text;
}

void ShowDosErrorWindow(const std::string& outputPath, const std::string& message) {
  if (St().ui) St().ui->ShowDosError(outputPath, message, Lang(LangId::OutsideCommand));
}

}  // namespace zvl
