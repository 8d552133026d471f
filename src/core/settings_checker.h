#pragma once
// The settings check (CheckSettings of the PGP layer) as the core and the windows ask for it,
// through St().settingsChecker. The program installs the PGP layer's check
// (InstallCheckSettings, pgp/settings_check.h); until then the null checker saves when asked
// to and warns of nothing. Tests use FakeSettingsChecker (tests/support).
#include <string>

namespace zvl {

class SettingsChecker {
 public:
  virtual ~SettingsChecker() = default;
  // `section` "" for all, `noSave` skips the save, `keyCheck` asks the remailer key check for
  // more. False when the check warned of something.
  virtual bool Check(const std::string& section, bool noSave, bool keyCheck) = 0;
};

// The one null checker: saves the settings unless `noSave`, and answers true.
SettingsChecker& NullSettingsChecker();

}  // namespace zvl
