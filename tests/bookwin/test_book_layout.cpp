/*
 * Checks the window's layout arithmetic, the mapping from keys to command names, and key handling
 * in an open window. The first two call plain functions with numbers; the last needs the fixture
 * and a fake for the other program windows. An empty command name, or false from the key handler,
 * means that the key passes on to the text box.
 */
#include <gtest/gtest.h>

#include "bookwin/book_layout.h"
#include "bookwin/bookwin_fixture.h"
#include "core/window_menus.h"
#include "support/fake_program_windows.h"

namespace zvl {
namespace {

// Qt's code for F1. The function keys are numbered in sequence, so F7 is this plus 6.
constexpr int kQtF1 = 0x01000030;

TEST(BookLayout, SmallestSizeAndTheNCBoxLimits) {
  EXPECT_EQ(ClampBookWidth(3000), kBookMinWidth);
  EXPECT_EQ(ClampBookHeight(100), kBookMinHeight);
  EXPECT_EQ(ClampBookWidth(9000), 9000);

  struct Case {
    long width, ncWidth;
  } cases[] = {{4000, 1092}, {kBookDesignWidth, 2050}, {20000, 2052}};
  for (const auto& c : cases) {
    BookLayout l = ComputeBookLayout(c.width, kBookDesignHeight);
    // The right edge the row is measured from. For width 4000 it is 3868, so cboNC starts at 3868
    // - 1092 = 2776 and cboTo[0] ends at 2776 - 408 = 2368.
    const long f = c.width - 132;
    EXPECT_EQ(l.cboNC.width, c.ncWidth) << c.width;
    EXPECT_EQ(l.cboNC.Right(), f);
    EXPECT_EQ(l.cboTo[0].Right(), l.cboNC.left - 408);
    EXPECT_EQ(l.cmdStar1.left, f - 312);
    EXPECT_EQ(l.cboEncrypt1.Right(), l.cmdStar1.left + 12);
  }
  BookLayout l = ComputeBookLayout(kBookDesignWidth, kBookDesignHeight);
  EXPECT_EQ(l.chkQue[2].left, kBookDesignWidth - 1344);
  EXPECT_EQ(l.lblStat.top, kBookDesignHeight - 324);
  EXPECT_EQ(l.txtWork.left, kBookDesignWidth - 132 - 3042 - 6);
  EXPECT_EQ(ComputeBookLayout(kBookMinWidth, kBookMinHeight).txtWork.left,
            5196 - 6);  // never further left
}

struct KeyCase {
  const char* name;
  int key;
  int modifiers;
  const char* command;
};
// GoogleTest finds this by the argument's namespace and prints the name of a failing case instead
// of its raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class BookKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(BookKeyTest, Command) {
  const auto& c = GetParam();
  EXPECT_EQ(BookKeyCommand(c.key, c.modifiers), c.command);
}

// Modifiers must match exactly: F1 alone is Help, but with Shift it passes on.
INSTANTIATE_TEST_SUITE_P(
    BookLayout, BookKeyTest,
    ::testing::Values(KeyCase{"F1IsHelp", kQtF1, 0, "Help"},
                      KeyCase{"F7IsBooksConfig", kQtF1 + 6, 0, "BooksConfig"},
                      KeyCase{"CtrlYWithoutAMenuItem", 'Y', keymod::Ctrl, "Ctrl+Y"},
                      KeyCase{"CtrlUWithoutAMenuItem", 'U', keymod::Ctrl, "Ctrl+U"},
                      KeyCase{"CtrlCGoesToTheTextBox", 'C', keymod::Ctrl, ""},
                      KeyCase{"CtrlVGoesToTheTextBox", 'V', keymod::Ctrl, ""},
                      KeyCase{"CtrlShiftSPassesOn", 'S', keymod::Ctrl | keymod::Shift, ""},
                      KeyCase{"ShiftYPassesOn", 'Y', keymod::Shift, ""},
                      KeyCase{"ShiftF1PassesOn", kQtF1, keymod::Shift, ""},
                      KeyCase{"CtrlAltMPassesOn", 'M', keymod::Ctrl | keymod::Alt, ""}),
    [](const auto& info) { return std::string(info.param.name); });

class BookKeyDownTest : public ::testing::Test, public test::BookWinFixture {};

TEST_F(BookKeyDownTest, F1OpensTheManualAtTheSelectedTabAndCtrlMSwitchesTheChainType) {
  test::FakeProgramWindows windows;
  St().Windows = &windows;
  auto w = Open(0, SaveBookFile("a.BK"));
  std::vector<std::string> shown;
  for (int tab = 0; tab < 3; ++tab) {
    // Cleared for each tab, so a box is collected once; three tabs must give three.
    ui.asked.clear();
    EXPECT_TRUE(BookKeyDown(*w, kQtF1, 0, tab));
    for (const auto& a : ui.asked) shown.push_back(a.text);  // no manual page: the name is shown
  }
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(BookHelpAnchor(1), "#BookExtra");
  EXPECT_TRUE(BookKeyDown(*w, 'M', keymod::Ctrl, 0));
  EXPECT_EQ(w->doc->chainType, 1);
  EXPECT_FALSE(BookKeyDown(*w, 'C', keymod::Ctrl, 0));
  // The program state must not keep a pointer to the local fake, which ends with this test.
  St().Windows = nullptr;
}

}  // namespace
}  // namespace zvl
