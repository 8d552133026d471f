/*
 * Checks how key and mouse events become random values and how the editor turns those values into
 * passphrases. The EntropyPool tests feed events with chosen times straight into a pool. The
 * Passphrases tests drive the editor, where Fill raises the pool to a given total and host.onPump
 * plays what arrives while the editor waits. A passphrase takes 25 values from the front of the
 * pool; with fewer the editor waits until enough have come or Esc ends the wait.
 */
#include <gtest/gtest.h>

#include "chain/padding.h"
#include "core/util_text.h"
#include "nym/entropy_pool.h"
#include "nym/nym_registry.h"
#include "nym_editor_fixture.h"
#include "platform/scripted_random.h"

namespace zvl::test {
namespace {

// The samples of the pool are dropped for these events.
TEST(EntropyPool, EventsThatAddNothing) {
  EntropyPool pool;
  ASSERT_TRUE(pool.AddKey(65, 10.5, 10.5));
  // Time is counted from 0 at first, so the first key has a gap of 10.5. A second key at 10.5 has
  // no gap, and one at 21.0 repeats the gap of 10.5.
  EXPECT_FALSE(pool.AddKey(66, 10.5, 10.5)) << "same tick";
  EXPECT_FALSE(pool.AddKey(66, 21.0, 21.0)) << "same gap as the last sample";
  // 12.25 would be a new gap of 1.75, so only the key is left to refuse it. The dropped 66 did not
  // become the last key, or 65 would no longer be a repeat.
  EXPECT_FALSE(pool.AddKey(65, 12.25, 12.25)) << "repeated key";
  EXPECT_TRUE(pool.AddKey(67, 13.75, 13.75));
  EXPECT_EQ(pool.Count(), 2);

  EntropyPool mouse;
  ASSERT_TRUE(mouse.AddMouse(10, 20, 1.1, 1.1));  // steps 10 and 20
  EXPECT_FALSE(mouse.AddMouse(40, 20, 1.7, 1.7)) << "purely horizontal";
  EXPECT_FALSE(mouse.AddMouse(10, 50, 2.9, 2.9)) << "purely vertical";
  // From (10, 20) this is a step of 10 and 7, and 10 was the accepted step in x. The next move
  // steps 3 and 5, both new.
  EXPECT_FALSE(mouse.AddMouse(20, 27, 3.4, 3.4)) << "same step in x as the last move";
  EXPECT_TRUE(mouse.AddMouse(13, 25, 4.8, 4.8)) << "the reference position stayed at (10, 20)";
  EXPECT_EQ(mouse.Count(), 2);
}

TEST(EntropyPool, DrawsOverTheShiftedValuesAndFillsUpTo800) {
  EntropyPool pool;
  double t = 100;
  // Keys 65 and 66 alternate together with gaps of 0.013 and 0.007, so no event repeats the key or
  // the gap before it. The loop ends only through accepted values; a fixed key or gap would keep
  // it running forever.
  for (int i = 0; pool.Count() < kEntropyPoolSize; ++i) {
    t += i % 2 ? 0.007 : 0.013;
    pool.AddKey(65 + i % 2, t, t);
  }
  // Both key and gap are new here, so a full pool is the one reason left to refuse the event.
  EXPECT_FALSE(pool.AddKey(70, t + 1, t + 1));
  for (int i = 0; i < kEntropyPoolSize; ++i) ASSERT_TRUE(pool.Value(i) >= 1 && pool.Value(i) <= 64);
  // The draw uses up values 0 to 24 and moves the rest down, so the old value 25 must turn up at
  // 0.
  int v25 = pool.Value(25);
  std::string drawn = pool.NextPassphrase();
  EXPECT_EQ(drawn.size(), 25u);
  EXPECT_EQ(pool.Count(), 775);
  EXPECT_EQ(pool.Value(0), v25);
  for (char c : drawn) EXPECT_NE(PaddingAlphabet().find(c), std::string::npos);
}

// The same events give other characters for other draws of the system's source.
TEST(EntropyPool, ScriptedDrawsChangeThePassphrase) {
  auto fill = [](double shift) {
    ScriptedRandom r;
    // One scripted draw for each of the 25 characters. The events are the same in every call, so
    // only these draws can make two results differ.
    for (int i = 0; i < 25; ++i) r.units.push_back(shift);
    ScopedRandomSource in(r);
    EntropyPool pool;
    double t = 50;
    for (int i = 0; pool.Count() < 25; ++i) {
      t += i % 2 ? 0.007 : 0.013;
      pool.AddKey(65 + i % 2, t, t);
    }
    return pool.NextPassphrase();
  };
  EXPECT_NE(fill(0.0), fill(0.5));
  EXPECT_EQ(fill(0.25), fill(0.25));
}

class Passphrases : public ::testing::Test, public NymEditorFixture {};

TEST_F(Passphrases, CollectingStopsWhenFullAndRestartsAfterADraw) {
  Fill(kEntropyPoolSize);
  Key(70);
  EXPECT_FALSE(editor.keyPreview);
  editor.lstRemailersIndex = editor.LastLine();  // the passphrase waits for the next hop
  editor.CmdRandomClick();
  EXPECT_TRUE(editor.keyPreview);
  EXPECT_EQ(editor.pool.Count(), 775);
}

TEST_F(Passphrases, RButtonDrawsAtOnceWith30Values) {
  editor.ChooseRemailer("alpha");
  editor.SelectHop(1);
  editor.TxtPassChange("old");
  Fill(30);
  editor.CmdRandomClick();
  // 25 drawn characters go in front of the 3 of "old", and 30 - 25 leaves 5 values in the pool.
  ASSERT_EQ(editor.txtPass.size(), 28u);
  EXPECT_EQ(editor.txtPass.substr(25), "old");
  EXPECT_EQ(editor.pool.Count(), 5);
  EXPECT_NE(editor.HopDirectives[1].find("Encrypt-Key: " + editor.txtPass + "\r\n"),
            std::string::npos);
}

TEST_F(Passphrases, RButtonWaitsFor25ValuesWith10) {
  Fill(10);
  editor.CmdRandomClick();
  EXPECT_EQ(editor.PassphraseWait, 1);
  EXPECT_EQ(editor.lblStat, "L127");
  EXPECT_EQ(editor.progressValue, 10);
  int key = 65;
  editor.GatherKey(key);
  EXPECT_EQ(key, 0) << "keystrokes reach no control while R waits";
  // Fill takes the total to reach, not a number to add: 24 is one short and 25 completes the
  // passphrase.
  Fill(24);
  EXPECT_TRUE(editor.txtPass.empty());
  Fill(25);
  EXPECT_EQ(editor.txtPass.size(), 25u);
  EXPECT_EQ(editor.PassphraseWait, 0);
  EXPECT_TRUE(editor.lblStat.empty());
}

TEST_F(Passphrases, EscapeCancelsTheWaitEvenWhenItsSampleIsDropped) {
  Fill(10);
  editor.CmdRandomClick();
  int esc = 27;
  editor.GatherKey(esc);  // same tick as the last sample: no value, still a cancel
  EXPECT_EQ(editor.PassphraseWait, 0);
  // 30 values would be enough for a wait still pending, so an empty box proves that the cancel
  // took effect.
  Fill(30);
  EXPECT_TRUE(editor.txtPass.empty());
  EXPECT_FALSE(editor.progressVisible);
}

// Three active blocks with four passphrases (one hop with Key and CAST) and an inactive one.
void FillReplaceBook(NymBook& b) {
  auto set = [&](int block, bool active, std::vector<std::pair<std::string, std::string>> hops) {
    b.BlockData[block][0] = active ? " 1" : " 0";
    // Hops are stored from index 0 in the order given, so AllDirect[1][1] holds the directives of
    // "alpha".
    for (std::size_t h = 0; h < hops.size(); ++h) {
      b.Remailer[block][h] = hops[h].first;
      b.AllDirect[block][h] = hops[h].second;
    }
  };
  set(1, true,
      {{"Nym-Server", "Anon-To: $next\r\n"},
       {"alpha", "Encrypt-Key: one\r\nencrypt-cast: two\r\n"}});
  set(2, true,
      {{"Nym-Server", "Anon-To: $next\r\n"}, {"beta", "Encrypt-3DES: three\r\nEncrypt-Key: \r\n"}});
  set(3, true, {{"Nym-Server", "Anon-To: $next\r\nEncrypt-Key: four\r\n"}});
  set(4, false, {{"Nym-Server", "Encrypt-Key: keep\r\n"}});
}

TEST_F(Passphrases, ReplaceCountsAndWaitsForValues) {
  FillReplaceBook(editor.book);
  editor.LoadBlockControls();
  Fill(30);
  // 30 values pay for the first passphrase and leave 5. Each pump then adds one value, so the
  // second needs 20 pumps; a wait that did not pump would never end.
  host.onPump = [this] { Fill(editor.pool.Count() + 1); };
  editor.ReplacePassphrases();
  EXPECT_EQ(editor.lblStat, "Replaced 4 passphrases in 3 active blocks.");
  EXPECT_GT(host.pumps, 0) << "the second passphrase had to wait for values";
  const auto& d = editor.book.AllDirect;
  EXPECT_EQ(d[1][1].find("one"), std::string::npos);
  EXPECT_EQ(d[1][1].find("two"), std::string::npos);
  EXPECT_NE(d[1][1].find("Encrypt-CAST: "), std::string::npos);
  EXPECT_NE(d[2][1].find("Encrypt-Key: \r\n"), std::string::npos)
      << "an empty passphrase stays empty";
  EXPECT_EQ(d[4][0], "Encrypt-Key: keep\r\n");
  EXPECT_TRUE(editor.cmdRandomEnabled);
}

TEST_F(Passphrases, ACancelledReplaceKeepsWhatWasReplaced) {
  FillReplaceBook(editor.book);
  editor.LoadBlockControls();
  // Exactly enough for "one". The wait for the second passphrase pumps, which presses Esc, so
  // "two" stays and the status counts 1 passphrase in 1 block.
  Fill(25);
  host.onPump = [this] {
    int esc = 27;
    editor.GatherKey(esc);
  };
  editor.ReplacePassphrases();
  EXPECT_EQ(editor.lblStat, "L136 1 L134 1 L137");
  EXPECT_EQ(editor.book.AllDirect[1][1].find("one"), std::string::npos);
  EXPECT_NE(editor.book.AllDirect[1][1].find("two"), std::string::npos);
}

TEST_F(Passphrases, CopyPassphrasesGivesTheRegistryRecordsAsSecret) {
  FillReplaceBook(editor.book);
  editor.LoadBlockControls();
  editor.cboNym = "me@nym.example";
  editor.CopyPassphrases();
  // The expected text is built from a copy, so that building it cannot alter the editor's book.
  NymBook copy = editor.book;
  EXPECT_EQ(host.secret, BuildBlockRecords(copy, "me@nym.example", ""));
  EXPECT_NE(host.secret.find("one"), std::string::npos);
  EXPECT_EQ(editor.lblStat, "4 L134 3 L135");  // passphrases in active reply-blocks
}

}  // namespace
}  // namespace zvl::test
