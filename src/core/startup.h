#pragma once
// The start-up sequence (the Load of the main window) and the first activation's marker.
#include <filesystem>
#include <string>

namespace zvl {

enum class StartResult { Loaded, EndProgram };

// Runs the start-up sequence for a program in `appDir` started with `commandLine` (the
// arguments joined by blanks). The main window model
// must be loaded (LoadMainWindowModel). Ends with the model restored and tmrSession stopped,
// or with EndProgram when the language file cannot be used or the Secure Mode passphrase is
// given up.
StartResult RunStartup(const std::filesystem::path& appDir, const std::string& commandLine);

// The Send To folder of the shell layer and its menu entries (at most ten).
void FillSendToMenu();

// The 130 characters the binary-content test looks for: codes 128..255, then 0 and 26.
std::string MakeBinaryChars();

}  // namespace zvl
