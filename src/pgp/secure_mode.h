#pragma once
// Secure Mode: the configuration file lives in the data folder only as "ZVLConf.asc",
// conventionally encrypted and armoured under a passphrase the user gives at each start.
// The plain configuration exists only as a file of mode 0600 in the user's own work folder
// for the moment it is read or encrypted, and is overwritten and deleted at once.
#include <filesystem>
#include <string>

namespace zvl {

// Connects Secure Mode to the settings store as St().secureConfig: Open and Close at start-up,
// Save in SaveSettings. The program calls it once before its start-up.
void InstallSecureMode();

// The start of start-up's configuration step: switches Secure Mode off when "ZVLConf.asc" is
// missing (with a warning) and on when it is the only configuration file; in Secure Mode asks
// for the passphrase until "ZVLConf.asc" decrypts (Abort, Retry, Ignore; OK alone from the
// fifth failure). `fileToRead` becomes the decrypted copy, or "ZVLConf.DAT" after Ignore.
// False when the user gave up: the program ends.
bool OpenSecureConfiguration(std::filesystem::path& fileToRead);

// Overwrites and deletes the decrypted copy once it has been read.
void CloseSecureConfiguration(const std::filesystem::path& readCopy);

// The Secure Mode save of SaveSettings: writes the configuration to a plain file in the work
// folder, encrypts it over "ZVLConf.asc" and wipes every plain copy; asks whether to save
// plain (and leave Secure Mode) when the encryption fails.
void SaveSecureConfiguration();

// Keeps a new Secure Mode passphrase (scrambled under this run's key) and overwrites the
// caller's text; the empty text forgets it.
void SetConfigPassphrase(std::string& passphrase);
// The Secure Mode passphrase in plain text (the caller overwrites it after use).
std::string ConfigPassphrasePlain();

// Overwrites a file's bytes with zeros, flushes them to disk and deletes it; true when the
// file is gone (or was never there).
bool OverwriteAndDelete(const std::filesystem::path& path);

}  // namespace zvl
