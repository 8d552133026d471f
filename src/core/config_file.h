#pragma once
// The configuration file "ZVLConf.DAT" in the data folder: Cnf, UserProf, Addr with AddrCount,
// Nyms, KeyPass and Bookmarks, with the secrets of Cnf(0,11), the account passwords and the
// reply-block record sets Nyms(r,1) and (r,2) in their stored (scrambled) form (plain record
// sets of older files are read as they are; KeyPass(k,1) is kept scrambled in memory too). The
// shipped initial copy is "ZVLConf.NEW".
//
// Secure Mode keeps the file PGP-encrypted as "ZVLConf.asc". Its two ends plug in here: the
// start-up decrypts to a temporary plain file and hands that path to ReadConfigFile; the save
// is St().secureConfig->Save(), which SaveSettings calls in place of the plain save and which can
// build the plain text with ConfigFileText or write it with WriteConfigFile.
#include <filesystem>
#include <string>

namespace zvl {

inline constexpr char kConfigFileName[] = "ZVLConf.DAT";
inline constexpr char kConfigInitialName[] = "ZVLConf.NEW";
inline constexpr char kConfigSecureName[] = "ZVLConf.asc";
inline constexpr char kConfigTempName[] = "ZVLConf.tmj";  // the new copy while saving
inline constexpr char kConfigMarker[] = "ZVL_CONFIG";
inline constexpr char kConfigTitle[] = "Zorvel User Configuration File";

// Secure Mode is on when PData 68 is exactly "True".
bool SecureModeOn();

// The configuration file's text as WriteConfigFile writes it. Returns the empty text or an
// error text (a value the section format cannot hold, no scramble key for a secret).
std::string ConfigFileText(std::string& text);

// Writes the configuration file at `path`, replacing it as a whole (mode 0600: it holds
// secrets). The tables in memory stay plain. Returns the empty text, or language text 1, the
// path and the reason (the reason alone without `withHeading`).
std::string WriteConfigFile(const std::filesystem::path& path, bool withHeading = true);

// Reads a configuration file into the tables and brings an older file up to date. Returns the
// empty text when it read cleanly or there is no such file, else an error text for the caller
// to show (language text 2, the path and the reason); a file whose first line is not the
// marker is such an error. After an error the configuration file is not saved over in this run.
// `shownAs` is the file an error names when `file` is a copy of it (the decrypted copy of
// "ZVLConf.asc" in Secure Mode).
std::string ReadConfigFile(const std::filesystem::path& file,
                           const std::filesystem::path& shownAs = {});

// The upgrades of a file of version `version` (the text of its "---Version" line).
void UpgradeConfig(const std::string& version);

// Saves everything: the program data file, then the configuration (plain, or through the
// Secure Mode save). Reports its own failures in message boxes.
void SaveSettings();

}  // namespace zvl
