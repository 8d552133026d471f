/*
 * These tests encrypt a known subject with the real library and check that the command finds the
 * profile whose kept "esub:" entry produces the same token. The fixture makes the token once for
 * subject "s" and key "k"; a test then stores entries in profiles, scripts the user's answer and
 * reads the box that follows. EsubProposal, which picks a candidate from message text, is tested
 * on its own at the end.
 */
#include <gtest/gtest.h>

#include "core/state.h"
#include "core/veskor.h"
#include "mailstore/viewer_esub.h"
#include "support/fake_clipboard.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

class TestEsubCommand : public ::testing::Test {
 protected:
  // AppDir has to be set before the first library call, because the library is looked for there.
  // The buffer of 64 leaves room for the 48 characters of the token and its terminator.
  TestEsubCommand() {
    auto& s = St();
    s.AppDir = ZVL_BIN_DIR;  // the library is found beside the program
    s.clipboard = &clipboard;
    for (int n : {477, 478, 566, 567, 568, 569}) s.LangText[n] = "L" + std::to_string(n);
    char out[64] = {};
    EXPECT_EQ(ksEncryptSubject("s", "k", out), 0) << "libVESKOR32 missing";
    token = out;
  }
  // Gives the profile's list by reference, so tests can assign several entries to it, one per
  // line.
  std::string& Keep(int profile) {
    return St().UserProf[static_cast<std::size_t>(profile)][NewsCol::SaveList];
  }
  // Runs the command with one scripted answer; the text of the last box, "" when none.
  std::string Run(const std::string& answer, const VeskorLibrary* lib = nullptr) {
    fx.ui.inputAnswers.push_back({true, answer});
    TestEsub("", lib);
    return fx.ui.Count("MsgBox") ? fx.ui.asked.back().text : "";
  }

  test::StateFixture fx;
  test::FakeClipboard clipboard;
  std::string token;
};

TEST_F(TestEsubCommand, MatchingEntryNamesItsProfileAndSubjectButNotItsKey) {
  ASSERT_EQ(token.size(), 48u);
  St().UserProf[31][NewsCol::Name] = "First";
  // Same subject but another key: the search must pass over this profile and go on to the one at
  // 33.
  Keep(31) = "esub: s % wrong key\r\nsubject: other";
  St().UserProf[33][NewsCol::Name] = "Nick";
  // Entries that begin or end with "%", or hold none, are skipped on the way.
  Keep(33) = "Esub: % k\r\nesub: s %\r\nESUB: no percent\r\nesub:   s   %   k  \r\n";
  const std::string box = Run("Subject: " + token);
  EXPECT_EQ(box, "L567 Nick:\r\rSubject: " + token + "\r\rs");
  EXPECT_EQ(fx.ui.asked.back().title, "L478");
  EXPECT_EQ(fx.ui.asked.back().style, mb::Information);
}

TEST_F(TestEsubCommand, AnswersAreReadAsTheUserMeantThem) {
  Keep(45) = "esub: s % k";
  St().UserProf[45][NewsCol::Name] = "Last";
  struct Row {
    const char* name;
    std::string answer;
    std::string boxStart;  // "" no box
  } rows[] = {
      {"BareToken", token, "L567 Last:"},
      {"SubjectPrefixAnyCaseAndBlanks", "  sUBJECT:   " + token + "  ", "L567 Last:"},
      {"FortySevenCharacters", token.substr(1), "L566"},
      {"PrefixedFortySeven", "Subject: " + token.substr(1), "L566"},
      {"OtherToken", std::string(48, 'A'), "L568"},
      {"BlankAnswerEndsQuietly", "   ", ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    fx.ui.asked.clear();
    // Compares just the beginning, as a match goes on with token and subject. For the blank answer
    // this compares "" with "", so the box count below is what tests that row.
    EXPECT_EQ(Run(r.answer).substr(0, r.boxStart.size()), r.boxStart);
    EXPECT_EQ(fx.ui.Count("MsgBox"), r.boxStart.empty() ? 0 : 1);
  }
  fx.ui.asked.clear();
  TestEsub("", nullptr);  // the question cancelled
  EXPECT_EQ(fx.ui.Count("MsgBox"), 0);
}

TEST_F(TestEsubCommand, MissingLibraryIsToldBeforeAnythingIsAsked) {
  // A library object that reports itself as not loaded, passed in place of the default one.
  const VeskorLibrary none({}, false);
  ASSERT_FALSE(none.Loaded());
  EXPECT_EQ(Run(token, &none), "L569");
  EXPECT_EQ(fx.ui.Count("InputBox"), 0);
}

// The blanks around the token are trimmed before its length is taken, and 49 characters are
// refused rather than cut to 48. The command's own prompt, by contrast, accepts the prefix in any
// case.
TEST(EsubProposal, TakesOnlyAFortyEightCharacterSubjectLine) {
  const std::string t(48, 'x');
  EXPECT_EQ(EsubProposal("From: a\r\nSubject:  " + t + " \r\nTo: b"), t);
  EXPECT_EQ(EsubProposal("Subject: " + t + "x\r\n"), "");
  EXPECT_EQ(EsubProposal("subject: " + t + "\r\n"), "");  // the marker's case counts
  EXPECT_EQ(EsubProposal("Subject: " + t), t);
}

}  // namespace
}  // namespace zvl
