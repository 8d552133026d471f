/*
 * Checks the settings behind two dialogs, for books and for retrieval, together with the date
 * patterns they offer. Date patterns run as a parameter table on a fixed day, and the preview runs
 * on the fixture's clock. The round trips put text into configuration cells, load a settings
 * record, change it, store it and read the cells again, so they pin both what is accepted on
 * loading and the one form written back. The tests in SettingsTest also need the English language
 * file, which its constructor loads first.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <string>

#include "config/book_settings.h"
#include "config/retrieval_settings.h"
#include "core/language.h"
#include "core/state.h"
#include "core/tz_guard.h"
#include "core/util_date.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

struct PatternCase {
  const char* name;
  int hour, minute;
  std::string pattern, expected;  // expected empty: the pattern is refused
};

// GoogleTest finds this overload by argument lookup and prints the case name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const PatternCase& c, std::ostream* os) { *os << c.name; }

class DatePatternTest : public ::testing::TestWithParam<PatternCase> {};

// Thursday 17 December 2026, English names of the C locale.
TEST_P(DatePatternTest, Formats) {
  std::setlocale(LC_TIME, "C");
  const auto& c = GetParam();
  // Day and time add up to one number. The fixed 7 seconds show in the one pattern that has ss, as
  // 14:30:07.
  const double date = DateSerial(2026, 12, 17) + TimeSerial(c.hour, c.minute, 7);
  // Filled beforehand so that a refused pattern has to clear the result and not merely leave it
  // alone.
  std::string out = "left over";
  const bool ok = FormatDatePattern(date, c.pattern, out);
  EXPECT_EQ(ok, !c.expected.empty());
  EXPECT_EQ(out, c.expected);
}

// Minutes are nn, as m stands for the month. An a/p or am/pm mark switches h to the twelve-hour
// clock: 14:30 gives 2:30p, 0:01 gives 12:01a and 12:00 stays 12. The mark keeps the case it was
// typed in. Runs without a meaning, such as ddddd or yyy, make the whole pattern fail, while text
// without pattern letters is copied.
INSTANTIATE_TEST_SUITE_P(
    Patterns, DatePatternTest,
    ::testing::Values(PatternCase{"HoursAndMinutes", 9, 5, "hh:nn", "09:05"},
                      PatternCase{"ShortHourTwelveClockAfternoon", 14, 30, "ddd dd mmm yy h:nna/p",
                                  "Thu 17 Dec 26 2:30p"},
                      PatternCase{"AmPmMorning", 9, 5, "d-mmm-yy h:nnam/pm", "17-Dec-26 9:05am"},
                      PatternCase{"AmPmCaseAsTyped", 23, 59, "h:nnAM/PM", "11:59PM"},
                      PatternCase{"MidnightIsTwelve", 0, 1, "h:nna/p", "12:01a"},
                      PatternCase{"NoonIsTwelvePm", 12, 0, "hh:nn A/P", "12:00 P"},
                      PatternCase{"FullNamesAndSeconds", 14, 30, "dddd, mmmm d yyyy hh:nn:ss",
                                  "Thursday, December 17 2026 14:30:07"},
                      PatternCase{"NumbersOnly", 9, 5, "hh:nn dd-mm-yy", "09:05 17-12-26"},
                      PatternCase{"UpperCaseLetters", 9, 5, "DD/MM/YYYY", "17/12/2026"},
                      PatternCase{"NoPatternLetters", 9, 5, "<< Trace! >>", "<< Trace! >>"},
                      PatternCase{"FiveDays", 9, 5, "ddddd", ""},
                      PatternCase{"ThreeYears", 9, 5, "yyy", ""},
                      PatternCase{"Empty", 9, 5, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

class SettingsTest : public ::testing::Test {
 protected:
  // The program's own language file is copied in before it is loaded, so the tests see the real
  // texts. copy_file throws when the source is missing, which fails the test at once.
  SettingsTest() {
    std::filesystem::copy_file(std::filesystem::path(ZVL_SOURCE_DIR) / "data" / "ZVLL-en.DAT",
                               fx.dir / "ZVLL-en.DAT");
    LoadLanguageFile();
  }
  test::StateFixture fx;
};

TEST_F(SettingsTest, PreviewOfNow) {
  std::setlocale(LC_TIME, "C");
  // The clock is set in UTC but the preview shows local time, so the zone is fixed too. Otherwise
  // 14:30 would come out as another hour on some machines.
  test::TzGuard tz("UTC");
  fx.clock.Set(test::Utc(2026, 12, 17, 14, 30, 0));
  EXPECT_EQ(DatePreview("ddd dd mmm yy h:nna/p"), "Thu 17 Dec 26 2:30p");
  // The formatter returns an empty text for a refused pattern; the preview puts this notice in its
  // place.
  EXPECT_EQ(DatePreview("dddddd"), "[ Invalid Format ]");
  EXPECT_EQ(DatePatternPresets().size(), 15u);
  EXPECT_EQ(DatePatternPresets()[6], "ddd dd mmm yy h:nna/p");
}

TEST_F(SettingsTest, RetrievalCellsRoundTrip) {
  auto& cnf = St().Cnf[CnfSec::Retrieval];
  cnf[0] = "/home/me/Mail";
  cnf[8] = "hh:nn";
  // A box is on only for 1, with or without the leading blank. Other text, here 2 and the empty
  // cell, loads as off.
  const char* stored[] = {"1", " 0", " 1", "0", "2", "1", ""};
  for (int i = 0; i < 7; ++i) cnf[12 + i] = stored[i];
  RetrievalSettings s = LoadRetrievalSettings();
  EXPECT_EQ(s.chk, (std::array<bool, 7>{true, false, true, false, false, true, false}));
  EXPECT_TRUE(PgpOnlyEnabled(s));
  s.chk[0] = false;  // "PGP messages only" off and disabled: still stored
  s.chk[1] = true;
  EXPECT_FALSE(PgpOnlyEnabled(s));
  s.txt[1] = "  /books  ";
  s.txt[2] = "  spam\r\nmore  ";
  s.datePattern = " d mmm yyyy ";
  // Storing writes each box as a blank and a digit whatever form it was loaded from, so the 2 in
  // cell 16 becomes " 0". Outer blanks of the texts are cut, while the line break inside the
  // second one stays.
  StoreRetrievalSettings(s);
  const char* expected[] = {" 0", " 1", " 1", " 0", " 0", " 1", " 0"};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(cnf[12 + i], expected[i]) << i;
  EXPECT_EQ(cnf[1], "/books");
  EXPECT_EQ(cnf[2], "spam\r\nmore");
  EXPECT_EQ(cnf[8], "d mmm yyyy");
}

TEST_F(SettingsTest, BookCellsRoundTrip) {
  auto& cnf = St().Cnf[CnfSec::Books];
  cnf[4] = " 0";
  cnf[3] = "1";
  // The quote choice is spread over cells 15 to 17 as True or False. True in the middle one loads
  // as kQuoteNever, and storing writes all three so that just one is True.
  cnf[16] = "True";
  cnf[28] = "$from wrote:";
  cnf[25] = "Terminus";
  cnf[26] = " 12";
  cnf[27] = "True";
  BookSettings s = LoadBookSettings();
  EXPECT_EQ(s.chk[4], 0);  // a stored "off" for zero warnings opens off
  EXPECT_EQ(s.chk[3], 1);
  EXPECT_EQ(s.quote, kQuoteNever);
  EXPECT_EQ(s.font.name, "Terminus");
  EXPECT_EQ(s.font.size, 12);
  EXPECT_TRUE(s.font.bold);
  // Heading 1 belongs to cell 29, so the text in cell 28 must come through the store unchanged.
  s.heading[1] = kNoHeading;
  s.font = DefaultTextFont();
  StoreBookSettings(s);
  EXPECT_EQ(cnf[4], " 0");
  EXPECT_EQ(cnf[0], " 0");
  EXPECT_EQ(cnf[3], " 1");
  EXPECT_EQ(cnf[15], "False");
  EXPECT_EQ(cnf[16], "True");
  EXPECT_EQ(cnf[17], "False");
  EXPECT_EQ(cnf[28], "$from wrote:");
  EXPECT_EQ(cnf[29], "<< NONE >>");
  EXPECT_EQ(cnf[25], "Courier New");
  EXPECT_EQ(cnf[26], " 9");
  EXPECT_EQ(cnf[27], "False");
}

TEST_F(SettingsTest, EmptyBookSectionOpensWithDefaults) {
  BookSettings s = LoadBookSettings();
  // An empty cell and a stored " 0" differ for the zero warnings box: empty opens it on, " 0"
  // opens it off. For the other ten boxes an empty cell means off.
  for (int i = 0; i < 11; ++i) EXPECT_EQ(s.chk[i], i == kZeroWarningsBox ? 1 : 0) << i;
  EXPECT_EQ(s.quote, kQuotePrompt);
  EXPECT_EQ(s.heading[0], "");
}

TEST_F(SettingsTest, FontSizesInWholePoints) {
  // Halves go to the even number: 10.5 becomes 10 and 11.5 becomes 12. Plain rounding up would
  // give 11 for the first.
  EXPECT_EQ(WholePoints(10.5), 10);
  EXPECT_EQ(WholePoints(11.5), 12);
  EXPECT_EQ(WholePoints(10.4), 10);
  EXPECT_EQ(FontLabel({"Courier New", 9, false}), "Courier New / 9");
  EXPECT_EQ(FontLabel({"Mono", 12, true}), "Mono / 12 Bold");
}

TEST_F(SettingsTest, HeadingLists) {
  const auto& mail = MailReplyHeadings();
  const auto& news = NewsReplyHeadings();
  ASSERT_EQ(mail.size(), 16u);
  ASSERT_EQ(news.size(), 22u);
  EXPECT_EQ(mail[0], "On $date, $from wrote:");
  EXPECT_EQ(mail[5], "On $datetime, $address wrote:");
  EXPECT_EQ(mail[9], "In message $message-id, $from wrote:");
  EXPECT_EQ(mail[13], "In message \"$subject\", $name wrote:");
  EXPECT_EQ(mail.back(), "<< NONE >>");
  EXPECT_EQ(news[11], "In article $message-id, $address wrote:");
  EXPECT_EQ(news[15], "In $newsgroup, $from wrote:");
  EXPECT_EQ(news[20], "In $newsgroups, $address wrote:");
  EXPECT_EQ(news.back(), "<< NONE >>");
}

TEST_F(SettingsTest, ClearingZeroWarningsAsksWithNoAsTheDefault) {
  // The answers are used in order, one for each call, so No must give false and Yes true.
  fx.ui.msgBoxAnswers = {mb::No, mb::Yes};
  EXPECT_FALSE(ConfirmZeroWarningsOff());
  EXPECT_TRUE(ConfirmZeroWarningsOff());
  ASSERT_EQ(fx.ui.asked.size(), 2u);
  EXPECT_EQ(fx.ui.asked[0].text, Lang(LangId::AskZeroRemailerWarningsOff));
  EXPECT_EQ(fx.ui.asked[0].title, Lang(LangId::ZeroRemailerWarnings));
  // DefaultButton2 puts the focus on No, so pressing Enter in haste leaves the warnings on.
  EXPECT_EQ(fx.ui.asked[0].style, mb::YesNo | mb::Exclamation | mb::DefaultButton2);
}

}  // namespace
}  // namespace zvl
