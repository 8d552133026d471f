#pragma once
#include <string>

namespace zvl {

// Validates, completes and applies the settings after a change: fills defaults, normalises
// folders and numbers, makes the folders the program needs, runs the PGP, remailer key,
// Mixmaster and account profile checks, saves (unless `noSave`), shows one warning box with
// every problem found and sends the open windows the commands of the changed section.
// `section`: "" for all sections, or "Global", "Remailers", "Send", "Retrieval", "News",
// "Addresses", "Books", "Stats", "Ret", "Nyms" (exact, case included; any other text runs
// only the steps every section shares). `keyCheck` asks the remailer key check to report
// remailers that several keys answer to, also with the PGP library.
// Returns true when nothing was found to warn about; a check of all sections also returns
// false when the user was told of a missing remailer or Mixmaster key and left it so.
// SettingsCheckRunning is on while it runs and off again on every way out.
bool CheckSettings(const std::string& section, bool noSave, bool keyCheck);

// Makes CheckSettings the program's settings checker (St().settingsChecker), through which the
// core reaches it.
void InstallCheckSettings();

}  // namespace zvl
