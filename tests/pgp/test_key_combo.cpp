#include "pgp/key_combo.h"

#include <gtest/gtest.h>

#include "core/scrambler.h"
#include "core/state.h"
#include "pgp/pgp_encrypt.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

class KeyComboTest : public ::testing::Test {
 protected:
  void Key(bool priv, const std::string& id, const std::string& uid) {
    KeyInfo k;
    k.IsPrivate = priv;
    k.KeyId = id;
    k.UserId = uid;
    St().pgp.KeyList.push_back(k);
    St().pgp.KeyListCount = static_cast<int>(St().pgp.KeyList.size());
  }
  std::vector<std::string> Items(const ListCombo& c) {
    std::vector<std::string> out;
    for (int i = 0; i < c.ListCount(); ++i) out.push_back(c.List(i));
    return out;
  }
  test::StateFixture fx;
};

TEST_F(KeyComboTest, LibraryKeysSortByUserIdAndShowTheKeyIdFirst) {
  St().PData[PD::PgpBackEnd] = "1";
  Key(true, "0x0000000B", "Bob <b@x>");
  Key(false, "0x0000000A", "alice <a@x>");
  Key(true, "", "No Id <n@x>");
  Key(true, "0x0000000C", "Carol <c@x>");
  ListCombo combo;
  combo.SetText("typed");
  FillKeyCombo(combo, false, false);
  EXPECT_EQ(Items(combo),
            (std::vector<std::string>{"0x0000000A   \"alice <a@x>\"", "0x0000000B   \"Bob <b@x>\"",
                                      "0x0000000C   \"Carol <c@x>\""}));
  EXPECT_EQ(combo.Text(), "typed");
  FillKeyCombo(combo, true, false);
  EXPECT_EQ(Items(combo), (std::vector<std::string>{"0x0000000B   \"Bob <b@x>\"",
                                                    "0x0000000C   \"Carol <c@x>\""}));
}

TEST_F(KeyComboTest, ProgramListingLinesGiveKeyIdAndUserId) {
  St().PData[PD::PgpBackEnd] = "0";
  St().PubKeys = {"pub  1024/ABCD1234 1996/01/01  Zed <z@x>", "a line without a slash",
                  "pub  1024/11112222 1996/01/01", "sec  2048/33334444 1997/02/02  Amy <a@x>",
                  "pub  1024/55556666 1998/01/01  Not counted <n@x>"};
  St().PData[PD::KeyListCount] = "4";
  ListCombo unsorted(false);
  FillKeyCombo(unsorted, true, false);  // secretOnly has no effect here
  EXPECT_EQ(Items(unsorted),
            (std::vector<std::string>{"0xABCD1234   \"Zed <z@x>\"", "0x11112222   ",
                                      "0x33334444   \"Amy <a@x>\""}));
}

TEST_F(KeyComboTest, StoredPassphraseOfTheFirstMatchingRowElseTheWindowAsks) {
  St().PData[PD::PgpBackEnd] = "1";
  St().LangText[LangId::EnterPassphraseKey] = "Enter";
  const std::string& key = ConfigScrambleKey();
  ASSERT_FALSE(key.empty());
  auto store = [&](int row, const std::string& uid, const std::string& pass) {
    St().KeyPass[row][0] = uid;
    St().KeyPass[row][1] = ScrambleToStored(pass, key).substr(3);
  };
  store(0, "Alice <alice@x.org>", "first");
  store(1, "Alice Two <alice@x.org>", "second");
  store(2, "Nopass <n@x.org>", kNoPassphraseMarker);
  store(4, "Hidden <h@x.org>", "never read");  // after the empty row 3
  EXPECT_EQ(GetKeyPassphrase("ALICE@x"), "first");
  EXPECT_EQ(GetKeyPassphrase("nopass"), kNoPassphraseMarker);
  EXPECT_EQ(fx.ui.Count("AskPassphrase"), 0);

  fx.ui.passphraseAnswers = {"typed one"};
  EXPECT_EQ(GetKeyPassphrase("Hidden"), "typed one");
  ASSERT_EQ(fx.ui.Count("AskPassphrase"), 1);
  EXPECT_EQ(fx.ui.asked[0].text, "Enter:\r\n\r\nHidden");
  St().PData[PD::PgpBackEnd] = "0";
  St().LangText[LangId::LeaveBoxEmptyTypePassphrase] = "Or in the window.";
  GetKeyPassphrase("0x12345678");
  EXPECT_EQ(fx.ui.asked[1].text, "Enter.  Or in the window.\r\n\r\n0x12345678");
}

}  // namespace
}  // namespace zvl
