#pragma once
#include <filesystem>
#include <string>

namespace zvl {

// One line of the Mixmaster list file ("type2.lis"): five fields separated by blanks.
struct MixListEntry {
  std::string name;     // lower-cased
  std::string address;  // must hold "@"
  std::string keyId;    // must not be empty
  std::string version;
  std::string flags;  // "M" middleman, "N" posts to news (upper case only)
};

// What a lookup in the list gives the rest of the program.
struct MixRemailer {
  std::string name, address, keyId, version;
  std::string caps;  // " mix " plus "middle " and/or "post "
};

// Splits one list line; true when it is a valid entry (name, an address with "@", a key id).
// Anything after the fifth field is ignored; only the blank separates fields.
bool ParseMixListLine(const std::string& line, MixListEntry& out);

// The capability text of a list entry's flags: " mix ", then "middle " for "M", "post " for "N".
std::string MixCaps(const std::string& flags);

// The folder holding the Mixmaster client's files: Cnf(1,19), or the program folder Cnf(1,15)
// when that is empty. Our own mixmaste in ZVL2's folder keeps its files in the user's own
// program folder instead, which is that same folder unless the user cannot write it.
std::string MixConfigFolder();
// The same rule for given texts: `mixPath` (the MIXPATH setting) when not empty, else
// `programFolder` (or the user's own program folder in its place), both as they are given.
std::string MixConfigFolderOf(const std::string& mixPath, const std::string& programFolder);

// A list or key ring file setting as a path: a bare file name lies in MixConfigFolder();
// a setting with a folder part is the whole path.
std::filesystem::path MixFilePath(const std::string& setting);
// The same rule in a given Mix folder; with an empty folder a bare name stays bare.
std::filesystem::path MixFilePathIn(const std::string& folder, const std::string& setting);
std::filesystem::path MixListPath();     // Cnf(1,20)
std::filesystem::path MixKeyRingPath();  // Cnf(1,21)

// Finds a remailer in the list file by name (case ignored) or, when `identifier` holds "@", by
// address (case-sensitive), and returns its number among the file's non-blank lines; 0 when
// none matches. With an empty identifier it returns 0 and puts the whole list (every non-blank
// line followed by CR LF) into `identifier`. 0 without a message when Mixmaster is not set up
// (Cnf(1,15) empty) or the list file does not exist; a read failure is shown to the user.
int FindMixRemailer(std::string& identifier, MixRemailer& out);

// Forgets the cached list, so the next lookup reads the file again. Called whenever our own
// code rewrites the list.
void DropMixListCache();

}  // namespace zvl
