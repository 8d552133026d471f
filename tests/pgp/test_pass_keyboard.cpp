// The passphrase window's logic: stored options, the on-screen keyboard and chaff.
#include "pgp/pass_keyboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "core/state.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

using namespace passkb;

// Splits a layout into rows of two-character keys, the plain character first and the shifted one
// second. "aAbB^^cC" gives "aAbB" and "cC". The step of two matters: a key whose second character
// is ^ may stand before a break, and a search at any offset would cut it in half. An odd last
// character is ignored.
std::vector<std::string> Rows(const std::string& layout) {
  std::vector<std::string> rows(1);
  for (std::size_t i = 0; i + 1 < layout.size(); i += 2) {
    if (layout.compare(i, 2, "^^") == 0)
      rows.emplace_back();
    else
      rows.back() += layout.substr(i, 2);
  }
  return rows;
}

TEST(PassOptions, FirstUseAndStoredCells) {
  test::StateFixture fx;
  Options o = LoadOptions();
  EXPECT_EQ(o.style, 0);
  EXPECT_FALSE(o.stagger);  // the stored "0"/empty cells win over Qwerty's Stagger
  EXPECT_FALSE(o.scramble);
  EXPECT_FALSE(o.autoClick);
  EXPECT_TRUE(o.hide);
  EXPECT_FALSE(o.vboard || o.generateChaff || o.filterChaff || o.sound);

  auto& pd = St().PData;
  pd[64] = "1";
  pd[41] = "True";
  pd[59] = "True";
  pd[66] = "1";
  pd[67] = "";  // no number: Filter Chaff stays as Generate Chaff left it
  pd[76] = "yes";
  // Loaded again, because o is a copy that does not follow later changes to the cells.
  o = LoadOptions();
  EXPECT_TRUE(o.vboard && o.hide);
  EXPECT_EQ(o.style, 1);
  EXPECT_TRUE(o.generateChaff && o.filterChaff);
  // "yes" in cell 76 does not switch the sound on.
  EXPECT_FALSE(o.sound);
  // A number in cell 67 does count: "0" turns the filter off although chaff is still generated.
  pd[67] = "0";
  EXPECT_FALSE(LoadOptions().filterChaff);

  // Saving writes o as it was loaded before cell 67 became "0". Switches are stored as the words
  // True and False, and the delay as decimal digits.
  o.customKeys = "aAbB";
  o.delay = 350;
  SaveOptions(o);
  EXPECT_EQ(pd[57], "aAbB");
  EXPECT_EQ(pd[58], "False");
  EXPECT_EQ(pd[59], "True");
  EXPECT_EQ(pd[65], "350");
  EXPECT_EQ(pd[41], "True");
  EXPECT_EQ(LoadOptions().delay, 350);
}

// A key takes three columns, its capital and two blanks. With stagger the second, third and fourth
// rows are indented by 2, 3 and 4 blanks.
TEST(PassKeyboard, CaptionShowsOneCapitalPerKeyAndStaggersRows) {
  std::string c = KeyboardCaption(kQwerty, true);
  EXPECT_EQ(c.substr(0, c.find("\r\n")), "1  2  3  4  5  6  7  8  9  0  -  =");
  EXPECT_NE(c.find("\r\n  Q  W"), std::string::npos);
  EXPECT_NE(c.find("\r\n   A  S"), std::string::npos);
  EXPECT_NE(c.find("\r\n    Z  X"), std::string::npos);
  // Both searches give the same position when the second row starts with Q directly after the
  // first line end, so without stagger there is no indent.
  EXPECT_EQ(KeyboardCaption(kQwerty, false).find("\r\nQ  W"),
            KeyboardCaption(kQwerty, false).find("\r\n"));
  // Three characters do not divide into pairs, and the caption is empty, as for an empty layout.
  EXPECT_EQ(KeyboardCaption("abc", false), "");
  EXPECT_EQ(KeyboardCaption("", false), "");
}

// Ties the drawing to the hit test: the middle of each character in the caption must give back the
// key it stands for. If one side changed its indent or spacing alone, clicks would type a
// neighbouring key.
TEST(PassKeyboard, EveryDrawnKeyLiesInsideItsClickArea) {
  for (bool stagger : {false, true}) {
    for (const char* layout : {kQwerty, kPlain}) {
      std::string caption = KeyboardCaption(layout, stagger);
      auto rows = Rows(layout);
      std::size_t start = 0;
      for (int r = 0; r < 4; ++r) {
        auto end = caption.find("\r\n", start);
        // The last line may have no line end; npos as the length then takes the rest of the
        // caption.
        std::string line = caption.substr(start, end == std::string::npos ? end : end - start);
        for (std::size_t k = 0; k * 2 < rows[r].size(); ++k) {
          // The leading blanks are the row's indent. In the second staggered row, with an indent
          // of 2, the third key stands in column 2 + 3 * 2 = 8, so the click goes to 8.5 character
          // widths and 1.5 row heights.
          std::size_t col = line.find_first_not_of(' ', 0) + 3 * k;
          double x = (col + 0.5) * kCharWidth, y = (r + 0.5) * kRowHeight;
          EXPECT_EQ(KeyAt(layout, x, y, kCharWidth, kRowHeight, stagger, 0),
                    std::string(1, rows[r][k * 2]))
              << "row " << r << " key " << k << " stagger " << stagger;
          EXPECT_EQ(KeyAt(layout, x, y, kCharWidth, kRowHeight, stagger, 1),
                    std::string(1, rows[r][k * 2 + 1]));
        }
        start = end + 2;
      }
    }
  }
}

TEST(PassKeyboard, BelowTheLastRowAndBeyondTheLastKey) {
  // Far below: the fourth row. Far right: the 13th key, which the fourth row lacks.
  EXPECT_EQ(KeyAt(kQwerty, 10, 9000, kCharWidth, kRowHeight, false, 0), "z");
  EXPECT_EQ(KeyAt(kQwerty, 99999, 10, kCharWidth, kRowHeight, false, 0), "");
  // The rows hold two keys and one. A click far to the right gives empty text and does not run on
  // into the next row's "cC".
  EXPECT_EQ(KeyAt("aAbB^^cC", 99999, 10, kCharWidth, kRowHeight, false, 0), "");
}

TEST(PassKeyboard, ScrambleMovesKeysButKeepsPairsAndRowSizes) {
  auto sorted = [](std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  auto keys = [](const std::string& layout) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i + 1 < layout.size(); i += 2)
      if (layout.compare(i, 2, "^^") != 0) out.push_back(layout.substr(i, 2));
    return out;
  };
  for (int i = 0; i < 50; ++i) {
    std::string s = ScrambleLayout(kQwerty);
    // Three carets in a row would be a key ending in ^ right before a row break, where the break
    // could be read one character too early.
    EXPECT_EQ(s.find("^^^"), std::string::npos);
    EXPECT_EQ(sorted(keys(s)), sorted(keys(kQwerty)));
    auto a = Rows(s), b = Rows(kQwerty);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t r = 0; r < a.size(); ++r) EXPECT_EQ(a[r].size(), b[r].size());
  }
  // A pair that is there twice loses both copies: the rows lack keys at their ends.
  std::string s = ScrambleLayout("aAbBaA^^cCdD");
  // Five pairs and a break, 12 characters, go in; 10 come out, which is four pairs and the break.
  EXPECT_EQ(s.size(), std::string("xxxx^^xxxx").size());
  // A layout every shuffle of which holds "^^^" is given up after a while, not drawn for ever.
  EXPECT_EQ(ScrambleLayout("x^^^y^"), "x^^^y^");
  for (int i = 0; i < 20; ++i) {
    int left = ScrambledSpaceLeft();
    EXPECT_GE(left, 0);
    EXPECT_LE(left, 6240);
  }
}

TEST(PassChaff, DrawsFromTheAlphabetMostlyLowerCase) {
  const std::string alphabet = kChaffAlphabet;
  ASSERT_EQ(alphabet.size(), 95u);
  int lower = 0;
  for (int i = 0; i < 2000; ++i) {
    Chaff c = DrawChaff();
    EXPECT_NE(alphabet.find(c.character), std::string::npos);
    EXPECT_GE(c.nextIntervalMs, 30);
    EXPECT_LE(c.nextIntervalMs, 129);
    lower += c.character >= 'a' && c.character <= 'z';
  }
  // At 69 in a hundred, 2000 draws give about 1380 lower-case letters with a spread of about 21,
  // so chance alone will not bring the count down to 1100.
  EXPECT_GT(lower, 1100);  // at least half, about 69 in a hundred
  std::string pending = "q";
  // A key that does not match leaves the pending chaff in place, or the "Q" below could not match.
  // The match ignores letter case and uses the chaff up, and empty chaff matches nothing.
  EXPECT_FALSE(TakeChaff(pending, "w"));
  EXPECT_TRUE(TakeChaff(pending, "Q"));
  EXPECT_EQ(pending, "");
  EXPECT_FALSE(TakeChaff(pending, "q"));
}

// The arguments are the position now, the position of the last click, the seconds since then and
// t. A move of 400 down fires after 0.1 s, while 700 sideways does not fire at 0.5 s but does at
// 0.7 s. A shift of 60 and 30 stays silent even after 5 s.
TEST(PassAutoClick, RestingTypesOnceAndMovesTypeByTheirRules) {
  const double t = 100;
  EXPECT_TRUE(AutoClickFires(500, 300, 0, 0, 0.1, t));        // first rest on a key
  EXPECT_FALSE(AutoClickFires(560, 330, 500, 300, 5, t));     // a tremble
  EXPECT_TRUE(AutoClickFires(500, 700, 500, 300, 0.1, t));    // to another row
  EXPECT_FALSE(AutoClickFires(1200, 300, 500, 300, 0.5, t));  // sideways, too soon
  EXPECT_TRUE(AutoClickFires(1200, 300, 500, 300, 0.7, t));   // sideways, later
}

}  // namespace
}  // namespace zvl
