// The stored passphrase test of the nym accounts window against a throwaway GnuPG home, and
// the registry lock around OK.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/state.h"
#include "nym/nym_accounts.h"
#include "nym/nym_state.h"
#include "pgp/key_list.h"
#include "support/gnupg_home.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

class NymAccountsTest : public ::testing::Test {
 protected:
  NymAccountsTest() {
    auto& st = St();
    for (int n : {141, 142, 144, 145}) st.LangText[n] = "T" + std::to_string(n);
    const auto work = fx.dir.path() / "work";
    std::filesystem::create_directory(work);
    std::filesystem::permissions(work, std::filesystem::perms::owner_all);
    st.PData[PD::WorkFolder] = work.string();
    st.Cnf[CnfSec::Global][CnfGlobal::WorkFolder] = work.string();
  }
  void Key(const std::string& userId, const std::string& pass) {
    m.cboKey1 = userId;
    m.txtPass[0] = pass;
    m.AddUpdate();
  }
  test::StateFixture fx;
  NymAccounts m;
};

TEST_F(NymAccountsTest, StoredPassphraseIsTestedAgainstTheKey) {
  test::GnupgHome home;
  home.MakeKey("Alice <alice@z.org>", "correct horse");
  home.MakeKey("Nopass <nopass@z.org>");
  St().PData[PD::PgpBackEnd] = "1";
  LoadKeyList();
  Key("Alice <alice@z.org>   right", "correct horse");
  Key("alice@z.org", "wrong horse");
  Key("nopass@z.org", "");  // stored as having no passphrase
  struct Case {
    int line;
    std::string text;
    int icon;
  } cases[] = {
      {0, "T144", mb::Information}, {1, "T142\r\n", mb::Critical}, {2, "T144", mb::Information}};
  for (const auto& c : cases) {
    m.TestKey(c.line);
    ASSERT_FALSE(fx.ui.asked.empty());
    const auto& shown = fx.ui.asked.back();
    EXPECT_EQ(shown.text, c.text) << c.line;
    EXPECT_EQ(shown.style & 0xF0, c.icon) << c.line;
    EXPECT_EQ(shown.title, "T145");
  }
}

// A lookup holding the lock in a nested loop must never find the registry half written.
TEST_F(NymAccountsTest, WriteWaitsForTheRegistryLock) {
  St().Nyms[0] = {"a@nym.example", "", "", ""};
  m.Load();
  m.AddressTyped("b@nym.example");
  m.StoreAccountEdits();
  St().nym.NymRegistryLock = true;
  int waits = 0;
  fx.pump.onWait = [&] {
    EXPECT_EQ(St().Nyms[0][0], "a@nym.example");
    if (++waits == 3) St().nym.NymRegistryLock = false;
  };
  m.WriteRegistry();
  EXPECT_EQ(waits, 3);
  EXPECT_EQ(St().Nyms[0][0], "b@nym.example");
  EXPECT_FALSE(St().nym.NymRegistryLock);
}

}  // namespace
}  // namespace zvl
