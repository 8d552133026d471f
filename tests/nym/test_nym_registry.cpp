#include <gtest/gtest.h>

#include <regex>

#include "core/config_file.h"
#include "core/program_clock.h"
#include "core/scrambler.h"
#include "core/util_date.h"
#include "nym/nym_registry.h"
#include "nym_book_fixture.h"
#include "platform/timer.h"

namespace zvl {
namespace {

const std::regex kCreated("\tCreated: (\\d\\d-[A-Z][a-z][a-z]-\\d{4} \\d\\d:\\d\\d)\r\n");

// The set with every "Created:" date replaced by "DATE", once each was checked to read back
// as the current minute.
std::string WithoutDates(const std::string& set) {
  for (std::sregex_iterator it(set.begin(), set.end(), kCreated), end; it != end; ++it)
    EXPECT_NEAR(SafeCDate((*it)[1].str()), SafeNow(), 1.0 / 1440) << (*it)[1].str();
  return std::regex_replace(set, kCreated, "\tCreated: DATE\r\n");
}

class NymRegistryTest : public ::testing::Test, public test::NymBookFixture {
 protected:
  NymRegistryTest() {
    clock.Set(std::chrono::system_clock::from_time_t(916920000));
    controls.cboNym = "me@nym.example.net";
    controls.cboUserID = "Me <me@nym.example.net>   0xABCD";
  }
  // Block b active, with hops named `hops` after the nym server and their directives.
  void Block(int b, std::vector<std::pair<std::string, std::string>> hops) {
    book.BlockData[b][0] = " 1";
    book.Remailer[b][0] = "Nym-Server";
    book.AllDirect[b][0] = "Anon-To: $next\r\n";
    for (std::size_t h = 0; h < hops.size(); ++h) {
      book.Remailer[b][h + 1] = hops[h].first;
      book.AllDirect[b][h + 1] = hops[h].second;
    }
  }
  NymBookControls controls;
};

TEST_F(NymRegistryTest, RecordSetOfTheActiveBlocksWithPassphrases) {
  Block(1, {{"alpha   1.0", "Encrypt-Key: k1\r\n"}, {"beta", "Anon-To: $next\r\n"}});
  // Hop 2 holds two values, hop 1 one: the last found comes first.
  Block(2, {{"gamma", "Encrypt-3DES: d1\r\n"},
            {"delta", "Encrypt-Key: first\r\nEncrypt-Key: second\r\n"}});
  Block(3, {{"alpha", "Encrypt-Key:nospace\r\nAnon-To: $next\r\n"}});  // active, no passphrase
  Block(4, {{"alpha", "encrypt-key: lower  \r\nEncrypt-CAST: c\r\n"}});
  Block(5, {{"alpha", "Encrypt-Key: inactive\r\n"}});
  book.BlockData[5][0] = " 0";
  book.BlockTags[1] = "TAGTAGTAG1";
  book.BlockChains[2] = "auto1|auto2";
  book.BlockData[4][1] = " /mail/nym ";
  book.BlockData[4][8] = "True";
  BlockRecordCount count;
  std::string set = BuildBlockRecords(book, " me@nym.example.net ", " 18 Feb 1999 ", &count);
  EXPECT_EQ(
      WithoutDates(set),
      "---block  me@nym.example.net\r\n"
      "\tTag:     TAGTAGTAG1  #1\r\n\tCreated: DATE\r\n\tUsed:    N/A\r\n\tExpires: 18 Feb 1999\r\n"
      "\tChain:   alpha|beta\r\nk1\r\n"
      "---block\r\n"
      "\tTag:       #2\r\n\tCreated: DATE\r\n\tUsed:    N/A\r\n\tExpires: 18 Feb 1999\r\n"
      "\tChain:   auto1|auto2\r\nsecond\r\nfirst\r\nd1\r\n"
      "---block\r\n"
      "\tTag:       #4\r\n\tCreated: DATE\r\n\tUsed:    N/A\r\n\tExpires: 18 Feb 1999\r\n"
      "\tChain:   alpha\r\nlower\r\nc\r\n"
      "---endblock\r\n");
  EXPECT_EQ(count.passphrases, 6);
  EXPECT_EQ(count.activeBlocks, 4);
  EXPECT_EQ(BlockRecordStatus(count), "6 L134 4 L135");

  // Show Advanced on: the decrypt-to line. An edited book: the tags and chains of the last
  // configuration message are gone.
  book.NKData[0] = "True";
  book.BookChanged = true;
  set = BuildBlockRecords(book, "me", "", &count);
  EXPECT_NE(set.find("\tTag:       #1\r\n"), std::string::npos);
  EXPECT_NE(set.find("\tChain:   gamma|delta\r\n"), std::string::npos);
  EXPECT_NE(set.find("\tFile:    /mail/nym\r\nlower\r\n"), std::string::npos);
  EXPECT_EQ(set.find("Expires"), std::string::npos);
  book.BlockData[4][8] = "False";
  EXPECT_NE(BuildBlockRecords(book, "me", "").find("\tFolder:  /mail/nym\r\n"), std::string::npos);

  for (int b = 1; b <= 4; ++b) book.BlockData[b][0] = "";
  EXPECT_EQ(BuildBlockRecords(book, "me", "", &count), "");
  EXPECT_EQ(count.activeBlocks, 0);
}

TEST_F(NymRegistryTest, NewAccountAsksTheKeyPassphraseUntilBothAgree) {
  Block(1, {{"alpha", "Encrypt-Key: k1\r\n"}});
  Timer inbox(&clock);
  St().nym.NymConfigOpen = true;
  St().nym.NymRegistryCommand = &inbox;
  St().nym.NymTagCache = "TAG#1%0$1^1\r\n";
  ui.passphraseAnswers = {"pw", "px", "pw", "pw"};
  ui.msgBoxAnswers = {mb::Retry};
  std::string status;
  ASSERT_TRUE(UpdateNymRegistry(book, controls, true, status));
  EXPECT_FALSE(St().nym.NymRegistryLock);
  EXPECT_EQ(St().nym.NymTagCache, "");
  EXPECT_EQ(status, "1 L134 1 L135");
  const auto& row = St().Nyms[0];
  EXPECT_EQ(row[0], "me@nym.example.net");
  EXPECT_NE(row[1].find("\r\nk1\r\n---endblock\r\n"), std::string::npos);
  EXPECT_EQ(row[2], "\r\n");  // an empty current set moves as an empty line
  EXPECT_EQ(row[3], controls.cboUserID);
  EXPECT_EQ(St().KeyPass[0][0], controls.cboUserID);
  EXPECT_EQ(ScrambleSecret("@@@" + St().KeyPass[0][1], ConfigScrambleKey()), "pw");
  ASSERT_EQ(ui.asked.size(), 5u);
  EXPECT_EQ(ui.asked[0].text, "L128");
  EXPECT_EQ(ui.asked[1].text, "L132");
  EXPECT_EQ(ui.asked[2].text, "L139");
  EXPECT_EQ(ui.asked[2].title, "L140");
  EXPECT_EQ(ui.asked[2].style, mb::RetryCancel | mb::Critical);
  EXPECT_EQ(inbox.Tag, "P");
  EXPECT_TRUE(inbox.Enabled());
  // The settings were saved, the record sets in stored form.
  std::string conf = dir.Read("ZVLConf.DAT");
  EXPECT_NE(conf.find("me@nym.example.net"), std::string::npos);
  EXPECT_EQ(conf.find("k1"), std::string::npos);
  St().nym.NymRegistryCommand = nullptr;
}

TEST_F(NymRegistryTest, MismatchThenCancelStoresNoPassphraseButTheAccount) {
  ui.passphraseAnswers = {"pw", "px"};
  ui.msgBoxAnswers = {mb::Cancel};
  std::string status = "unchanged";
  ASSERT_TRUE(UpdateNymRegistry(book, controls, false, status));
  EXPECT_EQ(status, "unchanged");
  EXPECT_EQ(St().Nyms[0][0], "me@nym.example.net");
  EXPECT_EQ(St().KeyPass[0][0], "");
  EXPECT_EQ(St().KeyPass[0][1], "");

  // A blank answer asks nothing more.
  ui.asked.clear();
  St().KeyPass[0] = {"Me <me@nym.example.net>   0xABCD", "old"};
  controls.cboNym = "second@nym.example.net";
  ui.passphraseAnswers = {"  "};
  ASSERT_TRUE(UpdateNymRegistry(book, controls, false, status));
  EXPECT_EQ(St().Nyms[1][0], "second@nym.example.net");
  EXPECT_EQ(St().KeyPass[0][1], "old");
  EXPECT_EQ(ui.Count("AskPassphrase"), 1);

  // The row of the same user-ID part is used again, whatever follows the part.
  controls.cboNym = "third@nym.example.net";
  controls.cboUserID = "Me <me@nym.example.net>   0x1234";
  ui.passphraseAnswers = {"new", "new"};
  ASSERT_TRUE(UpdateNymRegistry(book, controls, false, status));
  EXPECT_EQ(St().KeyPass[0][0], controls.cboUserID);
  EXPECT_EQ(ScrambleSecret("@@@" + St().KeyPass[0][1], ConfigScrambleKey()), "new");
  EXPECT_EQ(St().KeyPass[1][0], "");
}

TEST_F(NymRegistryTest, ChangedAccountKeyIsAsked) {
  struct Case {
    const char* name;
    int changeKeyTicked;
    int answer;
    std::string stored;
    int questions;
  } cases[] = {
      {"Yes stores the new key", 0, mb::Yes, "Me <me@nym.example.net>   0xABCD", 1},
      {"No keeps the stored key", 0, mb::No, "Old <old@nym.example.net>", 1},
      {"Change Account Key ticked: no question", 1, mb::Yes, "Old <old@nym.example.net>", 0},
  };
  for (const Case& c : cases) {
    St().Nyms[0] = {"me@nym.example.net", "", "", "Old <old@nym.example.net>"};
    ui.asked.clear();
    ui.msgBoxAnswers = {c.answer};
    controls.chkAccount[2] = c.changeKeyTicked;
    std::string status;
    ASSERT_TRUE(UpdateNymRegistry(book, controls, false, status)) << c.name;
    EXPECT_EQ(St().Nyms[0][3], c.stored) << c.name;
    ASSERT_EQ(ui.Count("MsgBox"), c.questions) << c.name;
    if (c.questions) {
      EXPECT_EQ(ui.asked[0].text, "L133\r\rOld <old@nym.example.net>") << c.name;
      EXPECT_EQ(ui.asked[0].title, "L131") << c.name;
    }
  }
  // The same user ID in another case and with another key part is no change.
  St().Nyms[0][3] = "ME <me@NYM.example.net>   0x1234";
  ui.asked.clear();
  controls.chkAccount[2] = 0;
  std::string status;
  ASSERT_TRUE(UpdateNymRegistry(book, controls, false, status));
  EXPECT_EQ(ui.Count("MsgBox"), 0);
}

TEST_F(NymRegistryTest, FullRegistryFailsWithTheLockClear) {
  for (int r = 0; r < kRegistryRows; ++r)
    St().Nyms[r][0] = "n" + std::to_string(r) + "@nym.example.net";
  const auto before = St().Nyms;
  std::string status;
  EXPECT_FALSE(UpdateNymRegistry(book, controls, true, status));
  EXPECT_FALSE(St().nym.NymRegistryLock);
  EXPECT_EQ(St().Nyms, before);
  EXPECT_EQ(ui.asked.size(), 0u);
  EXPECT_FALSE(std::filesystem::exists(dir / "ZVLConf.DAT"));
}

TEST_F(NymRegistryTest, CurrentSetMovesToThePriorSets) {
  Block(1, {{"alpha", "Encrypt-Key: new\r\n"}});
  St().Nyms[0] = {"me@nym.example.net", "\tTag:     OLD  #1\r\nold pass\r\n",
                  "---block\r\nolder\r\n---endblock\r\n", controls.cboUserID};
  std::string status;
  ASSERT_TRUE(UpdateNymRegistry(book, controls, true, status));
  // A set written before the markers existed gets them.
  EXPECT_EQ(St().Nyms[0][2],
            "---block\r\n\tTag:     OLD  #1\r\nold "
            "pass\r\n\r\n---endblock\r\n\r\n---block\r\nolder\r\n---endblock\r\n");
  EXPECT_NE(St().Nyms[0][1].find("\r\nnew\r\n"), std::string::npos);

  // A new set over the limit is refused, the old one still moves.
  for (int b = 1; b <= 30; ++b)
    Block(b, {{"alpha", "Encrypt-Key: " + std::string(1100, 'p') + "\r\n"}});
  ASSERT_TRUE(UpdateNymRegistry(book, controls, true, status));
  EXPECT_EQ(St().Nyms[0][1], "");
  EXPECT_EQ(St().Nyms[0][2].find("\r\nnew\r\n") != std::string::npos, true);
  EXPECT_EQ(ui.asked.back().text, "L468");
}

// A prior set of one record: its dates and a padding line to make it long.
std::string PriorSet(int n, const std::string& created, const std::string& used,
                     std::size_t size = 250) {
  std::string set =
      "---block  n" + std::to_string(n) + "\r\n\tTag:     T" + std::to_string(n) + "  #1\r\n";
  if (!created.empty()) set += "\tCreated: " + created + "\r\n";
  if (!used.empty()) set += "\tUsed:    " + used + "\r\n";
  set += std::string(size, 'x') + "\r\n";
  return set + "---endblock\r\n\r\n";
}

bool Kept(const std::string& pruned, int n) {
  return pruned.find("---block  n" + std::to_string(n) + "\r\n") != std::string::npos;
}

TEST_F(NymRegistryTest, PruningKeepsTheNewestUsefulSets) {
  // 120 sets of 300 characters: only the 101 newest count, and they are too long together.
  // Sets 0-9 were used (the higher the index, the earlier), 10-19 have no date, the rest were
  // created but never used, the higher the index the earlier.
  std::string prior;
  for (int n = 0; n < 120; ++n) {
    std::string day;
    FormatDatePattern(DateSerial(1999, 1, 1) + 200 - n, "dd-mmm-yyyy hh:nn", EnglishDateNames(),
                      day);
    if (n < 10)
      prior += PriorSet(n, "01-Jan-1999 10:00", std::to_string(20 - n) + "-Apr-1999 09:30");
    else if (n < 20)
      prior += PriorSet(n, "", "N/A");
    else
      prior += PriorSet(n, day, "N/A");
  }
  ASSERT_GT(prior.size(), kRegistryTextLimit);
  const std::string pruned = PrunePriorRecords(prior);
  EXPECT_LE(pruned.size(), kRegistryTextLimit);
  for (int n = 101; n < 120; ++n) EXPECT_FALSE(Kept(pruned, n)) << n;
  for (int n = 10; n < 20; ++n) EXPECT_FALSE(Kept(pruned, n)) << "undated " << n;
  for (int n = 0; n < 10; ++n) EXPECT_TRUE(Kept(pruned, n)) << "used " << n;
  EXPECT_TRUE(Kept(pruned, 20));
  EXPECT_TRUE(Kept(pruned, 59));
  EXPECT_FALSE(Kept(pruned, 100));  // the earliest created of the unused ones
  // Each kept set: its lines without blank ones, the end line, an empty line between sets.
  EXPECT_EQ(pruned.rfind(PriorSet(0, "01-Jan-1999 10:00", "20-Apr-1999 09:30"), 0), 0u);

  // Nothing fits: the empty text. Used sets go by their last use.
  EXPECT_EQ(PrunePriorRecords(PriorSet(1, "01-Jan-1999", "", 32000)), "");
  std::string used = PriorSet(0, "01-Jan-1999", "02-Jan-1999", 15000) +
                     PriorSet(1, "01-Jan-1999", "05-Jan-1999", 15000) +
                     PriorSet(2, "01-Jan-1999", "03-Jan-1999", 15000);
  std::string two = PrunePriorRecords(used);
  EXPECT_TRUE(Kept(two, 1));
  EXPECT_FALSE(Kept(two, 0));
  EXPECT_TRUE(Kept(two, 2));
  EXPECT_EQ(PrunePriorRecords("text outside ---block a\r\n\r\n\r\nb ---endblock tail"),
            "---block a\r\nb \r\n---endblock\r\n\r\n");
}

}  // namespace
}  // namespace zvl
