/*
 * Feeds the Mixmaster client an answer file on its standard input and judges the run by the files
 * it leaves. RunMixmaster drives the rest: it reserves two temporary names, writes the text from
 * MixAnswerText into the first, clears stale packets under the second, runs the line from
 * MixCommandLine and waits. Success means that an output file exists; no exit code is consulted.
 * The client folder and window mode come from the shared settings in St().
 */
#include "chain/mix_run.h"

#include <filesystem>

#include "core/dos_runner.h"
#include "core/language.h"
#include "core/shell_quote.h"
#include "core/state.h"
#include "core/util_file.h"
#include "core/util_text.h"
#include "pgp/mix_list.h"
#include "pgp/pgp_encrypt.h"
#include "platform/files.h"

namespace zvl {

namespace fs = std::filesystem;

namespace {

constexpr char kClientName[] = "mixmaste";

std::string WithoutBlanks(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out += c;
  return out;
}

std::string LowerAscii(std::string s) {
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// A "post:" prefix in any letter case keeps its commas and loses its blanks: "post: alt.a, alt.b"
// becomes "Post: alt.a,alt.b". Anything else is split at the commas, with blanks left inside the
// parts.
std::string DestinationLines(const std::string& destination) {
  if (LowerAscii(Trim(destination.substr(0, 5))) == "post:")
    return "Post: " + WithoutBlanks(destination).substr(5) + "\r\n";
  std::string out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = destination.find(',', start);
    const std::string part =
        destination.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // Empty parts are dropped, so "a,,b" gives two lines; an empty line here would look like the
    // one that ends the destinations.
    if (!part.empty()) out += part + "\r\n";
    if (comma == std::string::npos) return out;
    start = comma + 1;
  }
}

// The client in the Mixmaster folder, its name found without regard to case.
std::string ClientPath() {
  const std::string folder =
      StripTrailingBackslash(St().Cnf[CnfSec::Remailers][CnfRemailers::MixFolder]);
  const std::string name = SafeDir(folder + "/" + kClientName);
  // Without a match on disk the plain name is used, so the command line still holds a client path.
  return folder + "/" + (name.empty() ? kClientName : name);
}

}  // namespace

void DeleteMixOutput(const std::string& base) {
  DeleteFiles(base);
  // The pattern for digit 1 also covers ".10" to ".19". A ".tmj" file survives because no digit
  // follows its dot, which RunMixmaster relies on while it holds the base reserved.
  for (char d = '1'; d <= '9'; ++d) DeleteFiles(base + "." + d + "*");
}

std::string MixAnswerText(const std::string& messageFile, const std::string& destination,
                          const std::string& headerText, const std::string& chainText) {
  return DestinationLines(destination) + "\r\n" + headerText + "\r\n" + chainText + "\r\n" +
         messageFile + "\r\n" + "\r\n\r\n\r\n\r\n\r\n";
}

std::string MixCommandLine(int copies, const std::string& outputBase,
                           const std::string& answerFile) {
  // MIXPATH names the configuration folder, so the client reads the files of our settings
  // whatever the environment of this program says (as the seed run does).
  std::string line =
      "MIXPATH=" + ShellQuote(MixConfigFolder()) + " " + ShellQuote(ClientPath()) + " ";
  if (copies >= 2) line += "-n " + std::to_string(copies) + " ";
  return line + "-O " + ShellQuote(outputBase) + " <" + ShellQuote(answerFile);
}

std::string RunMixmaster(const std::string& messageFile, const std::string& destination,
                         const std::string& headerText, const std::string& chainText,
                         std::string& folder, std::string& errorText, int copies) {
  std::error_code ec;
  // Refused before any temporary file exists, so this exit has nothing to clean up.
  if (chainText.empty() || !fs::is_regular_file(messageFile, ec)) {
    errorText = Lang(LangId::MixmasterCouldNotBuildMessage);
    return {};
  }
  const std::string answer = TempFileName(folder);
  const std::string reserved = TempFileName(folder);
  // The answer file names the recipients and the chain, hence mode 0600. On failure either name
  // may be empty or absent; remove with an error code reports that without throwing.
  if (answer.empty() || reserved.empty() ||
      !WriteFileAtomic(answer, MixAnswerText(messageFile, destination, headerText, chainText),
                       nullptr, 0600)) {
    fs::remove(answer, ec);
    fs::remove(reserved, ec);
    errorText = Lang(LangId::MixmasterCouldNotBuildMessage);
    return {};
  }
  // The base keeps its ".tmj" file while the client runs, so no other run draws the same name.
  const std::string base = reserved.substr(0, reserved.size() - 4);
  // Packets of an earlier run under the same base would count as output of this one.
  DeleteMixOutput(base);
  const std::string command = MixCommandLine(copies, base, answer);
  int style = static_cast<int>(SafeVal(St().PData[PD::DosWindowMode]));
  std::string output;
  // The call has to wait: the answer file is the client's input and is deleted right after, and
  // the test below needs the finished packets.
  RunDosCommand(command, style, output, command,
                St().Cnf[CnfSec::Remailers][CnfRemailers::MixFolder], dos::Wait);
  fs::remove(answer, ec);
  fs::remove(reserved, ec);
  // Either form counts as success, the bare base or a numbered set starting at ".1". The packets
  // stay on disk for the caller.
  if (fs::exists(base, ec) || fs::exists(base + ".1", ec)) {
    if (!output.empty()) fs::remove(output, ec);
    return base;
  }
  errorText = Lang(LangId::MixmasterCouldNotBuildMessage);
  KeepDosErrorFile(output);
  ShowDosErrorWindow(output, Lang(LangId::CommandReportedError) + "\r" + command);
  return {};
}

}  // namespace zvl
