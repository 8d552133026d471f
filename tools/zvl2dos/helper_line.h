#pragma once
// The one argument ZVL2 starts the helper with:
//   [":" folder "::"] ["T" tag] letter command
// folder: single-quoted as for the shell (ZVL2 always writes it so); a bare folder ends at the
// first "::" that a tag or letter follows.
// tag: 5 characters of A-Z0-9; letter: "P" (pause when the command has ended), "D", or their
// lower-case forms for a line that must not be shown or stored (it may come with a
// passphrase). The command runs through /bin/sh, redirections included; ZVL2 appends
// ">>" + the quoted output file to it.
#include <optional>
#include <string>

namespace zvl2dos {

struct HelperLine {
  std::string folder;  // empty: the program folder
  std::string tag;     // empty: no tag file
  char letter = 'D';
  std::string command;

  bool Secret() const { return letter == 'p' || letter == 'd'; }
  bool Pause() const { return letter == 'P' || letter == 'p'; }
};

std::optional<HelperLine> ParseHelperLine(const std::string& line);

}  // namespace zvl2dos
