#pragma once
// A settings check for tests: answers with what the test gives it (record the call, warn,
// run the real check without saving). Install() makes it St().settingsChecker; on destruction
// the null checker comes back, unless the state was reset or another checker installed.
#include <functional>
#include <string>
#include <utility>

#include "core/settings_checker.h"
#include "core/state.h"

namespace zvl::test {

class FakeSettingsChecker final : public SettingsChecker {
 public:
  using Answer = std::function<bool(const std::string& section, bool noSave, bool keyCheck)>;

  FakeSettingsChecker() = default;
  FakeSettingsChecker(const FakeSettingsChecker&) = delete;
  FakeSettingsChecker& operator=(const FakeSettingsChecker&) = delete;
  ~FakeSettingsChecker() override {
    if (St().settingsChecker == this) St().settingsChecker = &NullSettingsChecker();
  }

  void Install(Answer answer) {
    onCheck = std::move(answer);
    St().settingsChecker = this;
  }
  // Without an answer: a clean check that saves nothing.
  bool Check(const std::string& section, bool noSave, bool keyCheck) override {
    return onCheck ? onCheck(section, noSave, keyCheck) : true;
  }

  Answer onCheck;
};

}  // namespace zvl::test
