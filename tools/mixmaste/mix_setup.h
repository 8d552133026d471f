#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <vector>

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

// The lines of a text with CR LF, LF or CR line ends.
std::vector<std::string> SplitLines(const std::string& text);

}  // namespace mixmaste
