#include "pgp/key_list.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "core/language.h"
#include "core/message_box.h"
#include "core/program_clock.h"
#include "core/shell_quote.h"
#include "core/state.h"
#include "core/util.h"
#include "pgp/pgp_encrypt.h"
#include "pgp/pgp_results.h"
#include "pgp/spgp.h"
#include "platform/process.h"

namespace zvl {

namespace {

constexpr int kMaxKeyLines = 1000;
constexpr long kRunTimeoutMs = 300000;

}  // namespace

// The name is taken as it stands: a key ring may be called "*.*" or "[a].pgp", and no pattern
// in it may stand for other files.
bool KeyRingFileDate(const std::string& path, double& date) {
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  date = DateFromUnix(st.st_mtime);
  return true;
}

namespace {

bool SameSecond(double a, double b) { return std::llround(a * 86400) == std::llround(b * 86400); }

// A line of the listing that names the key ring: its first apostrophe stands after its first
// character and is not its last; the name runs to the next apostrophe or to the end.
bool KeyRingName(const std::string& line, std::string& name) {
  auto p = line.find('\'');
  if (p == std::string::npos || p == 0 || p + 1 >= line.size()) return false;
  auto q = line.find('\'', p + 1);
  name = line.substr(p + 1, q == std::string::npos ? std::string::npos : q - p - 1);
  return true;
}

// A key line begins with "pub", "sec" or "prv" (any case), or "ff" after the o with diaeresis
// of the ANSI (246) or DOS (148) code page.
bool IsKeyLine(const std::string& line) {
  if (line.size() < 3) return false;
  std::string head = line.substr(0, 3);
  for (auto& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (head == "pub" || head == "sec" || head == "prv") return true;
  auto first = static_cast<unsigned char>(line[0]);
  return (first == 246 || first == 148) && head.substr(1) == "ff";
}

void LoadFromLibrary() {
  State& s = St();
  s.PData[PD::KeyListRing] = "";
  std::vector<char> buf(32000);
  std::int32_t r = spgpkeyringid(buf.data(), static_cast<std::int32_t>(buf.size()));
  if (r == 0) {
    std::string text(buf.data());
    ParseKeyList(text, CountLines(text));
    return;
  }
  std::string error;
  if (r < 0) {
    std::vector<char> msg(256);
    spgpgeterrorstring(r, msg.data(), static_cast<std::int32_t>(msg.size()));
    error = msg.data();
  } else {
    error = Lang(LangId::PgpLibraryGaveUnexpectedResult);
  }
  MsgBox(Lang(LangId::PgpKeyRingListFailed) + "\r" + error + "\r" + std::to_string(r),
         mb::OKOnly | mb::Critical, "");
  s.pgp.KeyList.clear();
  s.pgp.KeyListCount = 0;
}

bool KeptListingIsStale() {
  State& s = St();
  if (SafeVal(s.PData[PD::KeyListCount]) == 0) return true;
  const std::string& ring = s.PData[PD::KeyListRing];
  if (ring == kNoAutoKeyRing || ring.empty()) return true;
  double date = 0;
  if (!KeyRingFileDate(ring, date)) return true;
  return !SameSecond(date, SafeCDate(s.PData[PD::KeyListDate]));
}

}  // namespace

void LoadKeyList() {
  State& s = St();
  if (!UsesPgpProgram()) {
    LoadFromLibrary();
    return;
  }
  if (!KeptListingIsStale()) return;
  std::string message = ListKeysWithPgp("");
  if (!message.empty()) MsgBox(message, mb::OKOnly | mb::Critical, "");
}

std::string ListKeysWithPgp(const std::string& keyRingFile) {
  State& s = St();
  std::string listing;
  std::ifstream in;
  try {
    s.PData[PD::KeyListCount] = "0";
    s.PubKeys.assign(static_cast<std::size_t>(kMaxKeyLines) + 1, std::string());
    if (!keyRingFile.empty()) s.PData[PD::KeyListRing] = "";
    listing = StripTrailingBackslash(s.PData[PD::WorkFolder]) + "/KeyRing.tmj";
    // A listing left behind by an earlier run must never pass for this one. The file is made
    // new here (exclusively, never through a link, readable by the user alone) and the
    // listing appended to it.
    DeleteFiles(listing);
    int fd = ::open(listing.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error(listing + ": " + std::strerror(errno));
    ::close(fd);
    std::string command = "pgp +verbose=1 -kv ";
    if (!keyRingFile.empty()) command += ShellQuote(keyRingFile) + " ";
    command += ">> " + ShellQuote(listing);
    RunPgpCommandLine(SafeVal(s.PData[PD::DosWindowMode]) == 1 ? 'P' : 'D', command, "");
    std::error_code sizeError;
    const auto size = std::filesystem::file_size(listing, sizeError);
    if (sizeError || size == 0) {
      DeleteFiles(listing);
      s.PData[PD::KeyListRing] = "";
      s.PData[PD::KeyListCount] = "0";
      return Lang(LangId::UnableListPgpKeyRing) + "\r\n";
    }
    in.open(listing, std::ios::binary);
    if (!in) throw std::runtime_error(std::strerror(errno));
    std::string line, name;
    bool named = false;
    int stored = 0;
    while (stored < kMaxKeyLines && std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!named) named = KeyRingName(line, name);
      if (IsKeyLine(line)) s.PubKeys[static_cast<std::size_t>(stored++)] = line;
    }
    if (in.bad()) throw std::runtime_error(std::strerror(errno));
    in.close();
    s.PData[PD::KeyListCount] = std::to_string(stored);
    double date = 0;
    if (!named)
      name = kNoAutoKeyRing;
    else if (!KeyRingFileDate(name, date))
      name.clear();
    DeleteFiles(listing);
    if (stored == 0) return Lang(LangId::NoKeysFoundPgpKey);
    if (keyRingFile.empty()) {
      // A name that names no file keeps the keys; PData 16 stays empty so the next use lists
      // again.
      if (name != kNoAutoKeyRing && !name.empty()) s.PData[PD::KeyListDate] = GeneralDateText(date);
      s.PData[PD::KeyListRing] = name;
    }
    return "";
  } catch (const std::exception& e) {
    s.PData[PD::KeyListRing] = "";
    s.PData[PD::KeyListCount] = "0";
    if (in.is_open()) in.close();
    if (!listing.empty()) DeleteFiles(listing);
    return Lang(LangId::KeyListingReadError) + "\r" + e.what();
  }
}

bool RunPgpCommandLine(char windowLetter, const std::string& command,
                       const std::string& outputFile) {
  PgpProgramRunner* runner = St().pgp.programRunner;
  return runner ? runner->Run(windowLetter, command, outputFile)
                : RunPgpCommandDirect(windowLetter, command, outputFile);
}

bool DosPgpProgramRunner::Run(char letter, const std::string& command,
                              const std::string& outputFile) {
  int style = letter == 'P' || letter == 'p'
                  ? dos::Paused
                  : static_cast<int>(SafeVal(St().PData[PD::DosWindowMode]));
  std::string line = command;
  if (!outputFile.empty()) line += " >>" + ShellQuote(outputFile) + " 2>&1";
  std::string noOutput = "NUL";
  RunDosCommand(line, style, noOutput, "", "", style == dos::Paused ? dos::WaitJob : dos::Wait);
  return true;
}

bool RunPgpCommandDirect(char /*windowLetter: there is no window to show here*/,
                         const std::string& command, const std::string& outputFile) {
  ProcessRequest request;
  request.argv = {"/bin/sh", "-c", command};
  std::string stamp = PgpStampText();
  if (stamp.empty())
    request.unsetEnv.emplace_back(kPgpStampVariable);
  else
    request.setEnv.push_back(std::string(kPgpStampVariable) + "=" + stamp);
  // The command line may name a descriptor of ours ("PGPPASSFD=n pgp ..."), and reads and
  // writes where we do unless an output file is given.
  request.keepOpenDescriptors = true;
  request.in = ChildStream::Inherit;
  request.out = request.err = ChildStream::Inherit;
  int output = -1;
  if (!outputFile.empty()) {
    output = ::open(outputFile.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (output < 0) return false;
    request.out = ChildStream::Descriptor;
    request.outFd = output;
    request.errToOut = true;
  }
  ChildProcess child;
  std::string error;
  const bool started = child.Start(request, error);
  if (output >= 0) ::close(output);
  // Blocks like the helper's waited run: no events are pumped. A command still running after
  // the time-out is ended rather than left behind.
  return started && child.Wait(kRunTimeoutMs) && !child.Signalled() && child.ExitCode() == 0;
}

}  // namespace zvl
