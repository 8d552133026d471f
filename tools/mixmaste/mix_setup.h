#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "mix_crypto.h"
#include "type2_key.h"

namespace mixmaste {

namespace fs = std::filesystem;

// The client's configuration folder: MIXPATH when it is set, else the folder the program lies
// in (the Mix program folder), or the user's own folder when that one cannot be written
// (zvl::FindUserProgramFolder).
fs::path ConfigFolder();

// "mixmaste.con": lines of a key, a blank and a value. Keys are upper-cased; the first line of
// a key counts; blank lines and lines starting with "#" are comments. A missing file leaves the
// defaults.
struct Config {
  fs::path folder;
  bool fileFound = false;
  std::map<std::string, std::string> values;
  std::string Get(const std::string& key, const std::string& fallback) const;
  // A file setting: a bare name lies in the folder, a setting with a folder part is the path.
  fs::path FilePath(const std::string& key, const std::string& fallback) const;
};
bool ReadConfig(const fs::path& folder, Config& out, std::string& error);

// One entry of the list file ("type2.lis"): name, address, key id, version, flags, separated
// by blanks. Lines that are blank or lack a name, an address with "@" or a key id are not
// remailers; `number` counts the non-blank lines from 1, as ZVL2 hands hop numbers over.
struct Remailer {
  int number = 0;
  std::string name, address, keyId, version, flags;
};
bool ReadList(const fs::path& path, std::vector<Remailer>& out, std::string& error);

// The key ring ("pubring.mix"): blocks from "-----Begin Mix Key-----" to "-----End Mix Key-----",
// the first line inside being the key id. Only complete blocks count. Key id -> key lines.
bool ReadKeyRing(const fs::path& path, std::map<std::string, std::vector<std::string>>& out,
                 std::string& error);

// A remailer's figures from the reliability list (RELLIST): latency in hours, uptime in percent.
struct Reliability {
  double latencyHours = -1;  // -1: not given
  double uptime = -1;
};
// Reads the reliability list, a statistics page as text or HTML: a line whose first word is a
// remailer name gives that name (lower-cased) a latency (the first word of digits and colons:
// h:mm or h:mm:ss) and an uptime (the first word ending in "%"). Tags are read as blanks. A
// missing file gives `found` false and no error.
bool ReadReliability(const fs::path& path, std::map<std::string, Reliability>& out, bool& found,
                     std::string& error);

// Hours of a latency text "h:mm" or "h:mm:ss"; -1 when it is not one.
double LatencyHours(const std::string& text);

// The lines of a text with CR LF, LF or CR line ends.
std::vector<std::string> SplitLines(const std::string& text);

}  // namespace mixmaste
