// The shared prompts: list and text input, the folder choice with its history, the passphrase
// question; answered by the scripted Ui as the windows would answer.
#include "core/prompts.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/main_window.h"
#include "core/state.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;
using Answer = test::ScriptedUi::InputWindowAnswer;

class PromptsTest : public ::testing::Test {
 protected:
  test::StateFixture fx;
};

TEST_F(PromptsTest, ListModeOffersAtMost301NonBlankLinesAndReturnsTheTickedOnes) {
  std::string text;
  for (int i = 0; i < 400; ++i) text += (i == 1 ? "   " : "line" + std::to_string(i)) + "\r\n";
  text += "  ";
  Answer a;
  a.ok = true;
  a.ticked = {false, true, false, true};
  fx.ui.inputWindowAnswers.push_back(a);
  int asList = 1;
  long height = 0, width = 0;
  std::string chosen = AskInput("Pick", "Title", text, asList, height, width);
  const auto& req = fx.ui.asked.at(0).input;
  ASSERT_TRUE(req.asList);
  ASSERT_EQ(req.items.size(), 301u);
  EXPECT_EQ(req.items[1], "line2");  // the blank line is skipped
  EXPECT_EQ(req.items[300], "line301");
  EXPECT_EQ(chosen, "line2\r\nline4\r\n");
  // The caller's text is right-trimmed and ends with one CR LF.
  EXPECT_EQ(text.substr(text.size() - 10), "\nline399\r\n");

  // Cancel gives the empty text, whatever was ticked.
  a.ok = false;
  fx.ui.inputWindowAnswers.push_back(a);
  EXPECT_EQ(AskInput("Pick", "Title", text, asList, height, width), "");
}

TEST_F(PromptsTest, TextModeReturnsTheEditedTextAndWritesTheSizeBack) {
  St().Cnf[CnfSec::Global][CnfGlobal::FontStep] = "2";
  Answer a;
  a.ok = true;
  a.text = "edited\r\ntext";
  a.height = 5100;
  a.width = 6732;
  fx.ui.inputWindowAnswers.push_back(a);
  std::string text = "initial";
  int asList = 0;
  long height = 0, width = 0;
  EXPECT_EQ(AskInput("Message", "Caption", text, asList, height, width), "edited\r\ntext");
  const auto& req = fx.ui.asked.at(0).input;
  EXPECT_EQ(req.text, "initial");
  EXPECT_EQ(req.fontSize, 10);  // Cnf(0,5) + 8 points
  EXPECT_EQ(height, 5100);
  EXPECT_EQ(width, 6732);
  fx.ui.inputWindowAnswers.push_back({});  // Cancel
  EXPECT_EQ(AskInput("Message", "Caption", text, asList, height, width), "");
}

TEST_F(PromptsTest, ChosenFolderHeadsTheHistoryWithoutItsTrailingSeparator) {
  fs::path chosen = fx.dir.path() / "Mail";
  fs::create_directories(chosen);
  fx.ui.folderAnswers.push_back("  " + chosen.string() + "/ ");
  std::string current = "/start";
  std::string history = "/older\r\n\r\n" + fs::path(fx.dir.path() / "MAIL").string() + "\r\n" +
                        chosen.string() + "/\r\n/oldest\r\n";
  St().PData[PD::InputBoxLeft] = "1200";
  std::string result = ChooseFolder(current, "Title", history, "");
  EXPECT_EQ(result, chosen.string());
  EXPECT_EQ(current, chosen.string());
  // The entry equal but for case goes; the one with a trailing separator stays.
  EXPECT_EQ(history, chosen.string() + "\r\n/older\r\n" + chosen.string() + "/\r\n/oldest\r\n");
  const auto& req = fx.ui.asked.at(0).folder;
  EXPECT_EQ(req.current, "/start");
  EXPECT_EQ(req.left, 1200);
  EXPECT_EQ(req.top, -1);  // nothing stored: centred
}

TEST_F(PromptsTest, AFolderThatDoesNotExistIsMadeOnOkAndCancelChangesNothing) {
  fs::path made = fx.dir.path() / "new folder";
  fx.ui.folderAnswers.push_back(made.string());
  std::string current = "/start", history;
  EXPECT_EQ(ChooseFolder(current, "T", history, "Where?"), made.string());
  EXPECT_TRUE(fs::is_directory(made));
  EXPECT_EQ(fx.ui.asked.at(0).folder.prompt, "Where?");

  // A folder that cannot be made keeps the window open: here, the script's answer is refused.
  fx.ui.folderAnswers.push_back("/proc/cannot/be/made");
  fx.ui.timedAnswers.push_back({});  // EnsureDirectory's Retry/Cancel box runs out: Cancel
  current = "/start";
  history = "/a  ";
  EXPECT_EQ(ChooseFolder(current, "T", history, ""), "");
  EXPECT_EQ(current, "/start");
  EXPECT_EQ(history, "/a\r\n");  // only the side effect of splitting the lines
}

TEST_F(PromptsTest, PassphraseBlanksOnlyIsEmptyOtherwiseExactlyAsTyped) {
  fx.ui.passphraseAnswers = {"   ", "  two words  ", ""};
  EXPECT_EQ(AskPassphrase("Directions"), "");
  EXPECT_EQ(fx.ui.asked.at(0).text, "Directions");
  EXPECT_EQ(AskPassphrase("Directions"), "  two words  ");
  EXPECT_EQ(AskPassphrase("Directions"), "");  // Esc
}

TEST_F(PromptsTest, ErrorPictureShowsTheLogAndKeepsTheWindowSize) {
  LoadMainWindowModel();
  St().LangText[LangId::ErrorLogTitle] = "Error Log";
  St().ErrorLog = "Error Log   then\r\n10:00 failure\r\n";
  St().main->PictureErrorVisible = true;
  St().PData[PD::ErrorLogHeight] = " 4000";
  St().PData[PD::ErrorLogWidth] = " 7000";
  Answer closed;  // Cancel: the log stays
  closed.height = 4100;
  closed.width = 7100;
  fx.ui.inputWindowAnswers.push_back(closed);
  ClickPictureError();
  const auto& req = fx.ui.asked.at(0).input;
  EXPECT_EQ(req.text, "Error Log   then\r\n10:00 failure\r\n");
  EXPECT_EQ(req.height, 4000);
  EXPECT_EQ(req.width, 7000);
  EXPECT_EQ(St().PData[PD::ErrorLogHeight], " 4100");
  EXPECT_EQ(St().PData[PD::ErrorLogWidth], " 7100");
  EXPECT_TRUE(St().main->PictureErrorVisible);

  Answer ok;
  ok.ok = true;
  ok.text = St().ErrorLog;
  fx.ui.inputWindowAnswers.push_back(ok);
  ClickPictureError();
  EXPECT_EQ(St().ErrorLog.find("failure"), std::string::npos);
  EXPECT_EQ(St().ErrorLog.rfind("Error Log   ", 0), 0u);
  EXPECT_FALSE(St().main->PictureErrorVisible);
}

}  // namespace
}  // namespace zvl
