/*
 * Runs WritePgpConfig on small config.txt files and checks the returned warning, the file
 * afterwards and the question put to the user. A table row supplies the file and the queued
 * answer, and one test body serves all the rows. The table shows the rule: a file with Armorlines
 * 0 and EncryptToSelf off is left alone, and another is rewritten only if the user says yes. A
 * separate test covers a folder that cannot be read.
 */
#include <gtest/gtest.h>

#include "core/state.h"
#include "pgp/pgp_config.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

struct ConfigCase {
  const char* label;
  const char* before;
  bool asked;
  // The button given to the dialog; 0 in the row that expects no question.
  int answer;
  const char* result;  // "" or "T43\r\n"
  const char* after;   // the file afterwards
};
// A failing row prints as its name.
void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.label; }

class PgpConfigCases : public ::testing::TestWithParam<ConfigCase> {
 protected:
  // The fixture member is built before SetUp runs, so the short marker texts go into the state it
  // provides.
  void SetUp() override {
    St().LangText[LangId::ProgramName] = "T6";
    St().LangText[LangId::PgpConfigurationFileNotUpdated] = "T43";
    St().LangText[LangId::PgpConfigurationFileLacksSettings] = "T44";
  }
  test::StateFixture fx;
};

TEST_P(PgpConfigCases, ChecksAndRewrites) {
  const auto& c = GetParam();
  fx.dir.Write("pgp/config.txt", c.before);
  // Queued beforehand, because the question is asked and answered inside the call.
  fx.ui.msgBoxAnswers = {c.answer};
  EXPECT_EQ(WritePgpConfig((fx.dir.path() / "pgp").string()), c.result);
  EXPECT_EQ(fx.dir.Read("pgp/config.txt"), c.after);
  // ASSERT, since the lines below read the first recorded question.
  ASSERT_EQ(fx.ui.Count("MsgBox"), c.asked ? 1 : 0);
  if (c.asked) {
    EXPECT_EQ(fx.ui.asked[0].text, "T44");
    EXPECT_EQ(fx.ui.asked[0].title, "T6");
    EXPECT_EQ(fx.ui.asked[0].style, mb::YesNo | mb::DefaultButton1);
  }
}

// In a rewrite the three settings are put into one spelling where they stand, a second Armorlines
// becomes an empty line, and settings not found are added at the end. "00" is asked about although
// it equals zero as a number. The user's own MyName survives in a file that is already right but
// is replaced once a rewrite takes place.
INSTANTIATE_TEST_SUITE_P(
    Cases, PgpConfigCases,
    ::testing::Values(
        ConfigCase{"already_right", "ArmorLines=0\r\nEncryptToSelf = off\r\nMyName = Someone\r\n",
                   false, 0, "", "ArmorLines=0\r\nEncryptToSelf = off\r\nMyName = Someone\r\n"},
        ConfigCase{"armorlines_00_declined", "Armorlines = 00\r\n", true, mb::No, "T43\r\n",
                   "Armorlines = 00\r\n"},
        ConfigCase{"no_armorlines_entry", "# PGP settings\r\nEncryptToSelf=OFF\r\nVerbose = 1\r\n",
                   true, mb::Yes, "",
                   "# PGP settings\r\nEncryptToSelf = OFF\r\nVerbose = 1\r\nArmorlines = 0\r\n"
                   "MyName = YouForgotToSpecifySignID\r\n"},
        ConfigCase{
            "encrypt_to_self_on", "Armorlines = 0\r\nEncryptToSelf = on\r\n", true, mb::Yes, "",
            "Armorlines = 0\r\nEncryptToSelf = OFF\r\nMyName = YouForgotToSpecifySignID\r\n"},
        ConfigCase{
            "own_myname_replaced_in_a_rewrite", "MyName = Someone\r\nArmorlines = 5\r\n", true,
            mb::Yes, "",
            "MyName = YouForgotToSpecifySignID\r\nArmorlines = 0\r\nEncryptToSelf = OFF\r\n"},
        ConfigCase{"second_armorlines_emptied_comments_stay",
                   "  Armorlines = 5\r\n# Armorlines = 5\r\nArmorLines=7\r\nEncryptToSelf = "
                   "off\r\nmyname=x\r\n",
                   true, mb::Yes, "",
                   "Armorlines = 0\r\n# Armorlines = 5\r\n\r\nEncryptToSelf = OFF\r\n"
                   "MyName = YouForgotToSpecifySignID\r\n"},
        ConfigCase{
            "bare_word_without_equals", "Armorlines\r\nEncryptToSelf = off\r\n", true, mb::Yes, "",
            "Armorlines = 0\r\nEncryptToSelf = OFF\r\nMyName = YouForgotToSpecifySignID\r\n"},
        ConfigCase{
            "lf_file_keeps_lf_ends", "# mine\nArmorlines = 3\n", true, mb::Yes, "",
            "# mine\nArmorlines = 0\nMyName = YouForgotToSpecifySignID\nEncryptToSelf = OFF\n"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(PgpConfigFailure, UnreadableFileGivesTheWarningWithTheReason) {
  test::StateFixture fx;
  St().LangText[LangId::PgpConfigurationFileNotUpdated] = "T43";
  std::string r = WritePgpConfig((fx.dir.path() / "nothing-here").string());
  EXPECT_EQ(r.rfind("T43\r\n", 0), 0u);
  // "T43\r\n" and the closing line end make 7 characters, so a longer result has a reason between
  // them.
  EXPECT_GT(r.size(), 7u);
  EXPECT_EQ(r.substr(r.size() - 2), "\r\n");
  EXPECT_EQ(fx.ui.asked.size(), 0u);
}

}  // namespace
}  // namespace zvl
