#pragma once
// What the configuration dialog window tests share: a fresh state on the manual clock, the
// English language file, a recorded settings check and the windows' side for the function keys.
#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/language.h"
#include "core/state.h"
#include "core/window_commands.h"
#include "core/window_menus.h"
#include "support/fake_program_windows.h"
#include "support/fake_stats_browser.h"
#include "support/state_fixture.h"

namespace zvl::test {

struct ConfigFixture {
  ConfigFixture() : web(&fx.clock) {
    std::filesystem::copy_file(std::filesystem::path(ZVL_SOURCE_DIR) / "data" / "ZVLL-en.DAT",
                               fx.dir / "ZVLL-en.DAT");
    LoadLanguageFile();
    fx.dir.Write("ZVLH2-en.htm", "<html></html>");
    St().PData[PD::LanguageCode] = "en";
    fx.checker.Install([this](const std::string& s, bool noSave, bool keyCheck) {
      checks.emplace_back(s, noSave, keyCheck);
      return checkAnswer;
    });
    St().Windows = &windows;
    St().statsBrowser = &web;
  }
  ~ConfigFixture() {
    // Only the windows of their own: a combo box's list is a window its box deletes.
    std::vector<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (!w->parentWidget()) windows.emplace_back(w);
    for (auto& w : windows) delete w.data();
    St().Windows = nullptr;
  }
  // The help page the last Help asked the statistics browser for, from its anchor on.
  std::string HelpAnchorShown() const {
    const std::string& tag = web.tmrLoad.Tag;
    auto hash = tag.find('#');
    return hash == std::string::npos ? tag : tag.substr(hash);
  }

  StateFixture fx;
  test::FakeProgramWindows windows;
  FakeStatsBrowser web;
  bool checkAnswer = true;
  std::vector<std::tuple<std::string, bool, bool>> checks;
};

}  // namespace zvl::test
