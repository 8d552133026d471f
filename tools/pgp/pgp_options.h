#pragma once
// The command line and configuration of our pgp, in PGP 2.6's own forms:
//   pgp [+name=value ...] [-cseat | -k<letters>] [-o output] [-u user] [arguments ...]
// "config.txt" in the folder named by PGPPATH gives the defaults (name = value lines, "#"
// starts a comment); "+name=value" on the command line (or "+name" for on) overrides them.
// The passphrase comes from the descriptor named by PGPPASSFD; "-z" is refused, since a
// command line can be read by every user of the machine.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zvl::pgptool {

struct Options {
  std::map<std::string, std::string> settings;  // lower-case names
  std::string letters;     // the operation letters of "-cseat" ("" for decrypt or add keys)
  std::string keyCommand;  // the letters after "-k" ("v", "vv", "x", "xa", "a", "g")
  std::string output;      // -o
  std::string signer;      // -u
  std::vector<std::string> args;
  std::string error;  // not empty: the command line is refused

  bool Flag(const std::string& name, bool fallback) const;
  std::string Value(const std::string& name) const;
  bool Batch() const { return Flag("batchmode", false); }
  bool Armor() const { return letters.find('a') != std::string::npos || Flag("armor", false); }
  bool TextMode() const {
    return letters.find('t') != std::string::npos || Flag("textmode", false);
  }
};

// Reads config.txt (when PGPPATH names a folder that holds one), then the arguments.
Options ParseCommandLine(const std::vector<std::string>& argv);

// Reads "name = value" lines into `settings`.
void ReadConfigText(const std::string& text, std::map<std::string, std::string>& settings);

// The passphrase from the descriptor in PGPPASSFD (read to its first line end, then closed).
// Without one: the empty passphrase in batch mode (keys without one still work), else nullopt
// (GnuPG's own pinentry asks). `error` is set when PGPPASSFD names no readable descriptor.
std::optional<std::string> TakePassphrase(bool batch, std::string& error);

// The signing moment the program hands over in ZVL_PGP_STAMP ("YYYYMMDDTHHMMSS", GMT); 0 when
// none is set or it cannot be read.
long long SigningStamp();

}  // namespace zvl::pgptool
