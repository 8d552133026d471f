/*
 * One shared, stateless checker whose Check ignores the section and key-check arguments, so its
 * only effect is the optional save.
 */
#include "core/settings_checker.h"

#include "core/config_file.h"

namespace zvl {

namespace {

class SaveOnlyChecker final : public SettingsChecker {
 public:
  bool Check(const std::string&, bool noSave, bool) override {
    if (!noSave) SaveSettings();
    return true;
  }
};

}  // namespace

SettingsChecker& NullSettingsChecker() {
  static SaveOnlyChecker checker;
  return checker;
}

}  // namespace zvl
