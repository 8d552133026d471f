#pragma once
// The Secure Mode ends of the configuration store, through St().secureConfig: the start-up
// decrypts "ZVLConf.asc" to a temporary plain file (Open), reads it and wipes it (Close); the
// save (SaveSettings) encrypts in place of the plain save (Save). The program installs the PGP
// layer's store (InstallSecureMode, pgp/secure_mode.h). The null store reads the plain file and
// refuses Secure Mode saves with an error.
#include <filesystem>

namespace zvl {

class SecureConfigStore {
 public:
  virtual ~SecureConfigStore() = default;
  // The start of start-up's configuration step: may switch Secure Mode on or off and sets the
  // file to read (a decrypted copy while Secure Mode stays on). False when the program must end.
  virtual bool Open(std::filesystem::path& fileToRead) = 0;
  // Removes the decrypted copy read at start-up (called while Secure Mode is still on).
  virtual void Close(const std::filesystem::path& readCopy) = 0;
  // The encrypted save of the configuration in Secure Mode.
  virtual void Save() = 0;
};

// The one null store: Open keeps the plain file and goes on, Close does nothing, Save tells
// the user that Secure Mode cannot save.
SecureConfigStore& NullSecureConfigStore();

}  // namespace zvl
