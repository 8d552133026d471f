#pragma once
// The Mixmaster run: a Mixmaster chain is built by the client program `mixmaste` in the
// Mixmaster folder Cnf(1,15). ZVL2 hands it an answer file and an output base, runs it through
// the DOS helper runner and reports where the packets are.
#include <string>

namespace zvl {

// The client's input: the destination lines (a "Post:" line, or one line per comma-separated
// part), an empty line, the header text, CR LF, the chain text, CR LF, the message file, CR LF
// and five empty lines.
std::string MixAnswerText(const std::string& messageFile, const std::string& destination,
                          const std::string& headerText, const std::string& chainText);

// The command line: MIXPATH set to the configuration folder (Cnf(1,19), else the program
// folder), the client by its path (its name found without regard to case), "-n N " for two
// copies or more, "-O " and the output base, " <" and the answer file, every path quoted for
// the shell.
std::string MixCommandLine(int copies, const std::string& outputBase,
                           const std::string& answerFile);

// Deletes what a client run may have left under an output base: the base itself and every
// file named the base, ".", a digit 1 to 9 and anything after it.
void DeleteMixOutput(const std::string& base);

// Runs the client for one message file. `folder`: where the answer file and the output base
// go; empty means the work folder, which is written back. Returns the output base (the client
// wrote base or base.1, base.2, ...), or the empty text with `errorText` =
// Lang(LangId::MixmasterCouldNotBuildMessage); when the client ran and wrote nothing, its output
// stays as DosErrorFile and the DOS error window shows it with the command line.
std::string RunMixmaster(const std::string& messageFile, const std::string& destination,
                         const std::string& headerText, const std::string& chainText,
                         std::string& folder, std::string& errorText, int copies);

}  // namespace zvl
