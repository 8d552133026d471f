/*
 * Runs the mail, send and news profile checks over the one table they share, St().UserProf: mail
 * rows start at 0, send rows at 15, the UNIX profile is row 30 and news rows start at 31. A test
 * fills rows with profiles that pass, spoils chosen fields, runs a check and compares the warning
 * text and the rows afterwards. The checks append to the caller's string, correct some fields in
 * place and empty field 0, the on switch, of a profile they reject. A row that is rejected or
 * corrected therefore has to be refilled before it is used again.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/main_window.h"
#include "core/state.h"
#include "pgp/profile_check.h"
#include "support/lang_markers.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;

using test::T;
// Stands before each problem line listed under a profile's heading.
const std::string kIndent = "     ";

class ProfileCheck : public ::testing::Test {
 protected:
  test::StateFixture fx;
  void SetUp() override {
    // Each text becomes the marker of its own number, so an expected string shows which message
    // was chosen and does not depend on its wording.
    for (int n = 0; n < 1000; ++n) St().LangText[n] = T(n);
  }
  // Returns a reference into the shared state, so writing to a field changes the profile the check
  // will read.
  std::array<std::string, 17>& Row(int r) { return St().UserProf[static_cast<std::size_t>(r)]; }
  // An enabled mail profile that passes every check.
  void GoodMail(int r) {
    // Field 3 chooses between delivery to a folder ("True") and to a mailbox file, 10 is the
    // target, 9 the interval, and 15 and 16 are the size limit's switch and value. The values are
    // already in range, so a check leaves them alone.
    auto& p = Row(r);
    p[0] = "1";
    p[3] = "True";
    p[5] = "Home";
    p[6] = "pop.x.org";
    p[7] = "me";
    p[9] = "10";
    p[10] = (fx.dir / "mail").string();
    p[15] = "1";
    p[16] = "100";
  }
  void GoodSend(int r) {
    // Field 1 is the name, 2 the server and 3 the sender. The further address fields 4 and 5 are
    // not set, which the check accepts.
    auto& p = Row(r);
    p[0] = "1";
    p[1] = "Out";
    p[2] = "smtp.x.org";
    p[3] = "Me <me@x.org>";
  }
  void GoodNews(int r) {
    // Laid out like a mail row up to the target folder, with the newsgroups in field 11.
    auto& p = Row(r);
    p[0] = "1";
    p[3] = "True";
    p[5] = "News";
    p[6] = "news.x.org";
    p[9] = "30";
    p[10] = (fx.dir / "news").string();
    p[11] = "alt.anonymous.messages";
  }
};

TEST_F(ProfileCheck, MailTargetsAndTheMissingServer) {
  GoodMail(0);
  Row(0)[10] = "";  // folder delivery without a target: the default inbox
  GoodMail(1);
  Row(1)[3] = "False";  // mailbox file without a target
  Row(1)[10] = "";
  GoodMail(2);
  // An empty name is no fault in itself; it changes the heading to the number 3. The warning T(49)
  // comes from the empty field 7.
  Row(2)[5] = "";
  Row(2)[7] = "";
  GoodMail(3);
  Row(3)[0] = "0";  // switched off: not looked at
  Row(3)[6] = "";
  std::string w;
  CheckRetrievalProfiles(w);
  EXPECT_EQ(w, T(50) + " " + T(56) + "|Home:\r\n" + kIndent + T(48) + ": \r\n" + T(50) + " " +
                   T(56) + "| 3:\r\n" + kIndent + T(49) + "\r\n");
  EXPECT_EQ(Row(0)[0], "1");
  EXPECT_EQ(Row(1)[0], "");
  EXPECT_EQ(Row(2)[0], "");
  EXPECT_EQ(Row(3)[0], "0");
  EXPECT_TRUE(fs::is_directory(fx.dir / "mail"));
}

// Out-of-range numbers are corrected silently, so the warning text stays empty. Intervals lose
// their sign and are raised to at least 5: "-7" gives "7", "3" and "abc" give "5". A limit of 0 is
// emptied and its switch turned off, while a fraction such as "2.5" is kept.
TEST_F(ProfileCheck, MailNumbersAreNormalised) {
  struct Case {
    const char* interval;
    const char* limit;
    const char* limitSwitch;
    const char* wantInterval;
    const char* wantLimit;
    const char* wantSwitch;
  } cases[] = {
      {"3", "0", "1", "5", "", "0"},
      {"-7", "-20", "1", "7", "20", "1"},
      {"abc", "50", "0", "5", "50", "0"},
      {" 12", "2.5", "1", "12", "2.5", "1"},
  };
  for (const auto& c : cases) {
    // The check writes its corrections back into the row, so each case starts from a fresh
    // profile.
    GoodMail(0);
    Row(0)[9] = c.interval;
    Row(0)[16] = c.limit;
    Row(0)[15] = c.limitSwitch;
    std::string w;
    CheckRetrievalProfiles(w);
    EXPECT_EQ(w, "");
    EXPECT_EQ(Row(0)[9], c.wantInterval) << c.interval;
    EXPECT_EQ(Row(0)[16], c.wantLimit) << c.limit;
    EXPECT_EQ(Row(0)[15], c.wantSwitch) << c.limit;
  }
}

TEST_F(ProfileCheck, SendAddressesAreCleanedAndChecked) {
  GoodSend(15);
  // A header name pasted in front of an address is removed in either letter case, along with the
  // blanks after it.
  Row(15)[3] = "from: Me Myself <me@x.org>";
  Row(15)[4] = "REPLY-TO:  back@x.org";
  GoodSend(16);
  // Five fields are spoiled but four lines are expected, as the missing name shows up only as the
  // number 2 in the heading.
  Row(16)[1] = "";
  Row(16)[2] = "";
  Row(16)[3] = "nobody";
  Row(16)[4] = "not an address";
  Row(16)[5] = "bad";
  std::string w;
  CheckSendProfiles(w);
  EXPECT_EQ(Row(15)[3], "Me Myself <me@x.org>");
  EXPECT_EQ(Row(15)[4], "back@x.org");
  EXPECT_EQ(Row(15)[0], "1");
  EXPECT_EQ(w, T(50) + " " + T(57) + "| 2:\r\n" + kIndent + T(51) + "\r\n" + kIndent + T(52) +
                   "\r\n" + kIndent + T(404) + "\r\n" + kIndent + T(53) + "\r\n");
  EXPECT_EQ(Row(16)[0], "");
}

TEST_F(ProfileCheck, TheSendBoxFollowsTheUsableProfiles) {
  auto& m = LoadMainWindowModel();
  struct Case {
    const char* name;
    bool firstGood, secondGood, unixGood;
    bool usable;
  } cases[] = {
      {"one of two bad", true, false, false, true},
      {"both bad", false, false, false, false},
      {"UNIX profile alone", false, false, true, true},
  };
  for (const auto& c : cases) {
    // Clears what the previous case left, above all the UNIX row, which would keep sending usable
    // on its own.
    St().UserProf = {};
    GoodSend(15);
    GoodSend(16);
    if (!c.firstGood) Row(15)[2] = "";
    if (!c.secondGood) Row(16)[2] = "";
    // Covers both ways for a profile not to count: one is on but lacks its server, the other is
    // switched off.
    if (!c.firstGood && !c.secondGood) Row(16)[0] = "0";
    if (c.unixGood) {
      Row(30)[0] = "1";
      Row(30)[3] = "me@x.org";
      Row(30)[4] = (fx.dir / "mbox").string();
      Row(30)[5] = "me@x.org";
    }
    // Ticked beforehand, so that the check can be seen to untick it when no profile is usable and
    // to leave it ticked otherwise.
    m.chkSend = 1;
    std::string w;
    CheckSendProfiles(w);
    EXPECT_EQ(St().pgp.SendSwitchEnabled, c.usable) << c.name;
    EXPECT_EQ(m.chkSend, c.usable ? 1 : 0) << c.name;
  }
}

TEST_F(ProfileCheck, UnixProfileLines) {
  Row(30)[0] = "1";
  Row(30)[1] = "True";
  std::string w;
  CheckSendProfiles(w);
  // The UNIX heading has no name or number, since there is a single such row. T(48) is expected
  // twice because two separate fields are reported with the same text.
  EXPECT_EQ(w, T(50) + " UNIX:\r\n" + kIndent + T(54) + "\r\n" + kIndent + T(48) + "\r\n" +
                   kIndent + T(48) + "\r\n" + kIndent + T(52) + "\r\n");
  EXPECT_EQ(Row(30)[0], "");
}

TEST_F(ProfileCheck, UnnamedProfilesAreNumberedWithinTheirKind) {
  EXPECT_EQ(ProfileLabel("", 3), " 3");
  EXPECT_EQ(ProfileLabel("Mine", 3), "Mine");
  // Rows 33 and 17 are each third of their kind, counting from 31 and 15, so both headings say 3.
  // Running two checks on one string also shows that the second appends and does not overwrite.
  GoodNews(33);
  Row(33)[5] = "";
  Row(33)[6] = "";
  GoodSend(17);
  Row(17)[1] = "";
  Row(17)[2] = "";
  std::string w;
  CheckNewsProfiles(w);
  CheckSendProfiles(w);
  EXPECT_EQ(w, T(50) + " " + T(58) + "| 3:\r\n" + kIndent + T(49) + "\r\n" + T(50) + " " + T(57) +
                   "| 3:\r\n" + kIndent + T(51) + "\r\n");
}

TEST_F(ProfileCheck, Newsgroups) {
  struct Case {
    const char* groups;
    // Groups are given one to a line. A comma or a wildcard is rejected, and blank lines count as
    // no group at all.
    bool bad;
  } cases[] = {{"alt.a,alt.b", true},
               {"alt.*", true},
               {"alt.a\r\nalt.b", false},
               {" \r\n \r\n", true},
               {"", true}};
  for (const auto& c : cases) {
    GoodNews(31);
    Row(31)[11] = c.groups;
    Row(31)[9] = "2";
    std::string w;
    CheckNewsProfiles(w);
    // Searches for the one message, since the rest of the text is not in question here. The
    // interval is raised from 2 to 5 even where the groups are rejected.
    EXPECT_EQ(w.find(T(544)) != std::string::npos, c.bad) << c.groups;
    EXPECT_EQ(Row(31)[9], "5");
  }
}

// A news folder the user names as a new tree is made, parents and all; a profile that cannot
// be used is switched off, and the log says why (the box is gone when Get News does nothing).
TEST_F(ProfileCheck, NewsFolderTreeIsMadeAndASwitchedOffProfileIsLogged) {
  GoodNews(31);
  Row(31)[10] = (fx.dir / "News" / "alt" / "anon").string();
  GoodNews(32);
  Row(32)[5] = "Blocked";
  // A plain file used as a parent folder makes creating the tree fail without relying on access
  // rights.
  fx.dir.Write("file", "a file where a folder should be");
  Row(32)[10] = (fx.dir / "file" / "news").string();
  std::string w;
  CheckNewsProfiles(w);
  EXPECT_TRUE(fs::is_directory(fx.dir / "News" / "alt" / "anon"));
  EXPECT_EQ(Row(31)[0], "1");
  EXPECT_EQ(Row(32)[0], "");
  EXPECT_NE(St().ErrorLog.find(T(50) + " " + T(58) + "|Blocked:\r\n" + kIndent + T(48) + ": " +
                               Row(32)[10]),
            std::string::npos)
      << St().ErrorLog;
}

TEST_F(ProfileCheck, TheEncryptedSubjectLibraryIsAskedForOnce) {
  GoodNews(31);
  // The prefix counts in any letter case and in field 12 as well as 13. Two profiles need the
  // library, yet T(552) is expected once, after the profile problems and without indent, because
  // it belongs to no single profile.
  Row(31)[12] = "ESUB:secret";
  GoodNews(32);
  Row(32)[5] = "Other";
  Row(32)[6] = "";
  Row(32)[13] = "Esub:other";
  std::string w;
  CheckNewsProfiles(w);  // no library beside the program
  EXPECT_EQ(w, T(50) + " " + T(58) + "|Other:\r\n" + kIndent + T(49) + "\r\n" + T(552) + "\r\n");

  fs::copy_file(fs::path(ZVL_BIN_DIR) / "libVESKOR32.so", fx.dir / "libVESKOR32.so");
  // Row 32 has to be on for the second run: a profile that is switched off is passed over and
  // would give no warning, whether the library is there or not.
  Row(32)[0] = "1";
  Row(32)[6] = "news.x.org";
  w.clear();
  CheckNewsProfiles(w);
  EXPECT_EQ(w, "");
}

}  // namespace
}  // namespace zvl
