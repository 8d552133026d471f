// Key choice: the key ring window's model against a GnuPG home, and the key chooser's model
// against listings the test writes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <fstream>

#include "core/shell_quote.h"
#include "core/state.h"
#include "core/util.h"
#include "pgp/key_choice.h"
#include "pgp/key_chooser.h"
#include "pgp/key_list.h"
#include "pgp/spgp.h"
#include "support/fake_clipboard.h"
#include "support/fake_key_windows.h"
#include "support/fake_model_views.h"
#include "support/fake_pgp_program_runner.h"
#include "test_spgp_keys.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;
using test::GnupgHome;

void UseLanguageMarkers() {
  for (int n :
       {0, 27, 28, 29, 30, 31, 92, 95, 141, 341, 571, 580, 581, 582, 583, 584, 742, 743, 744})
    St().LangText[n] = "L" + std::to_string(n);
}

std::string Fingerprints(const GnupgHome& home, const std::string& armoured) {
  auto r = home.Gpg({"--with-colons", "--show-keys"}, armoured);
  std::string fprs;
  bool want = false;
  std::size_t at = 0;
  while (at < r.out.size()) {
    auto end = r.out.find('\n', at);
    std::string line = r.out.substr(at, end - at);
    at = end == std::string::npos ? r.out.size() : end + 1;
    if (line.rfind("pub:", 0) == 0 || line.rfind("sec:", 0) == 0) want = true;
    if (want && line.rfind("fpr:", 0) == 0) {
      fprs += line.substr(12, line.find(':', 12) - 12) + " ";
      want = false;
    }
  }
  return fprs;
}

class KeyRingWindow : public ::testing::Test {
 protected:
  test::PgpKeys& keys = test::Keys();
  test::StateFixture state;
  test::FakeClipboard fakeClipboard;
  std::string& clipboard = fakeClipboard.text;
  int& clipboardWrites = fakeClipboard.writes;
  test::FakeKeyRingView view;  // counts the beeps
  test::FakeKeyWindows windows;

  void SetUp() override {
    auto& s = St();
    s.PData[PD::PgpBackEnd] = "1";
    s.PData[PD::WorkFolder] = state.dir.path().string();
    UseLanguageMarkers();
    s.clipboard = &fakeClipboard;
  }
  std::string Id(const std::string& fpr) { return GnupgHome::KeyIdOf(fpr); }
  int IndexOf(const KeyRingModel& m, const std::string& fpr) {
    for (int i = 0; i < static_cast<int>(m.List1.size()); ++i)
      if (m.List1[static_cast<std::size_t>(i)].text.rfind(Id(fpr) + "\t", 0) == 0) return i;
    return -1;
  }
  std::vector<std::string> Selected(const KeyRingModel& m) {
    std::vector<std::string> out;
    for (const auto& item : m.List1)
      if (item.selected) out.push_back(item.text.substr(0, 10));
    return out;
  }
  // ChooseKey with the window replaced by `user`, which acts on the loaded, activated model.
  std::string Choose(const std::string& preset, std::function<void(KeyRingModel&)> user) {
    windows.ring = [user, this](KeyRingModel& m) {
      m.SetView(&view);
      m.Activate();
      user(m);
    };
    St().pgp.keyWindows = &windows;
    return ChooseKey("Caption", preset);
  }
};

TEST_F(KeyRingWindow, ListsEveryKeyWithThePropertiesOfTheCurrentOne) {
  KeyRingModel m;
  m.Load();
  ASSERT_EQ(m.List1.size(), 6u);
  EXPECT_EQ(m.List1[static_cast<std::size_t>(IndexOf(m, keys.remailer))].text,
            Id(keys.remailer) + "\tRemailer <remailer@x.org>");
  EXPECT_EQ(m.ListIndex, 0);
  EXPECT_TRUE(m.CopyDeleteEnabled);
  EXPECT_TRUE(m.lblMultipleVisible);
  EXPECT_TRUE(Selected(m).empty());

  m.SetListIndex(IndexOf(m, keys.alice));
  std::string fpr = m.Properties[kPropFingerprint];
  fpr.erase(std::remove(fpr.begin(), fpr.end(), ' '), fpr.end());
  EXPECT_EQ(fpr, keys.alice);
  EXPECT_EQ(m.Properties[kPropType], "Private");
  EXPECT_EQ(m.Properties[kPropBits], "255");
  EXPECT_EQ(m.Properties[kPropTrust], "Ultimate");
  EXPECT_EQ(m.Properties[kPropValidity], "Complete");
  EXPECT_NE(m.Properties[kPropCreated].find("2020"), std::string::npos);
  m.SetListIndex(IndexOf(m, keys.remailer));
  EXPECT_EQ(m.Properties[kPropType], "Public");
}

TEST_F(KeyRingWindow, PresetThatThreeKeysContainGivesTheResultForm) {
  std::string result = Choose("X.ORG", [](KeyRingModel& m) {
    EXPECT_EQ(m.SelectedCount(), 3);
    m.OK();
  });
  // In list order: the listing's order of the three keys.
  KeyRingModel order;
  order.Load();
  std::string ids, users;
  for (const auto& item : order.List1) {
    if (item.text.find("x.org") == std::string::npos) continue;
    ids += (ids.empty() ? "" : " ") + item.text.substr(0, 10);
    users += (users.empty() ? "\"" : " \"") + item.text.substr(11) + "\"";
  }
  EXPECT_EQ(result, ids + "   " + users);
  EXPECT_NE(result.find("\"Remailer <remailer@x.org>\""), std::string::npos);
  EXPECT_EQ(std::count(result.begin(), result.end(), '"'), 6);

  EXPECT_EQ(Choose("", [](KeyRingModel& m) { m.OK(); }), "");
  // Closing the window any other way gives nothing, and keeps the window's place.
  EXPECT_EQ(Choose("x.org",
                   [](KeyRingModel& m) {
                     m.Left = 1440;
                     m.Top = 720;
                   }),
            "");
  EXPECT_EQ(St().PData[PD::KeyChoiceLeft], " 1440");
  EXPECT_EQ(St().PData[PD::KeyChoiceTop], " 720");
}

TEST_F(KeyRingWindow, ChoiceForSigningListsPrivateKeysAndKeepsOneSelected) {
  St().pgp.ChooseKeyForSign = true;
  std::string result = Choose("z.org", [&](KeyRingModel& m) {
    EXPECT_EQ(m.List1.size(), 2u);  // Alice and Nopass
    EXPECT_FALSE(m.lblMultipleVisible);
    EXPECT_EQ(m.SelectedCount(), 1);
    int other = m.ListIndex == 0 ? 1 : 0;
    m.SetSelected(other, true);
    m.SetListIndex(other);
    EXPECT_EQ(Selected(m), std::vector<std::string>{
                               m.List1[static_cast<std::size_t>(other)].text.substr(0, 10)});
    m.OK();
  });
  EXPECT_EQ(std::count(result.begin(), result.end(), '"'), 2);
  EXPECT_FALSE(St().pgp.ChooseKeyForSign);
  // The next choice (View PGP Keyring) lists every key again.
  Choose("", [](KeyRingModel& m) {
    EXPECT_EQ(m.List1.size(), 6u);
    EXPECT_TRUE(m.lblMultipleVisible);
  });
}

TEST_F(KeyRingWindow, CopyPutsEveryBlockWithItsItemLineOnTheClipboard) {
  KeyRingModel m;
  m.Load();
  for (auto& item : m.List1) item.selected = true;
  m.CopyKey(0);
  ASSERT_EQ(state.ui.asked.size(), 1u);
  EXPECT_EQ(state.ui.asked[0].text, "6 L584");
  EXPECT_EQ(state.ui.asked[0].title, "L28");
  std::string all = Fingerprints(*keys.remote, clipboard);
  for (const auto& f :
       {keys.alice, keys.nopass, keys.remailer, keys.revoked, keys.expired, keys.disabled})
    EXPECT_NE(all.find(f), std::string::npos) << f;
  EXPECT_EQ(clipboard.find("PRIVATE KEY"), std::string::npos);
  const std::string line = Id(keys.remailer) + "   Remailer <remailer@x.org>\r\n-----BEGIN PGP";
  EXPECT_NE(clipboard.find(line), std::string::npos);

  for (auto& item : m.List1) item.selected = false;
  int one = IndexOf(m, keys.remailer);
  m.List1[static_cast<std::size_t>(one)].selected = true;
  m.CopyKey(0);
  EXPECT_EQ(state.ui.asked[1].text, "L27:\r\r" + Id(keys.remailer) + "\tRemailer <remailer@x.org>");
  EXPECT_EQ(state.ui.asked[1].style, mb::OKOnly);
  EXPECT_EQ(Fingerprints(*keys.remote, clipboard), keys.remailer + " ");
}

TEST_F(KeyRingWindow, ACopyThatFailsIsNotReportedAsCopied) {
  KeyRingModel m;
  m.Load();
  // A key that left the ring after the list was made.
  m.List1[0].text = "0x0BADC0DE\tGone <gone@x.org>";
  m.List1[0].selected = true;
  m.CopyKey(0);
  ASSERT_EQ(state.ui.asked.size(), 1u);
  EXPECT_EQ(state.ui.asked[0].text.rfind("L0 [", 0), 0u) << state.ui.asked[0].text;
  EXPECT_EQ(state.ui.asked[0].style, mb::OKOnly | mb::Critical);
  EXPECT_EQ(clipboard, "");
}

TEST_F(KeyRingWindow, PrivateKeysAreSavedToAPrivateFileNeverToTheClipboard) {
  KeyRingModel m;
  m.Load();
  m.ckExportPrivate = true;
  m.List1[static_cast<std::size_t>(IndexOf(m, keys.nopass))].selected = true;
  const fs::path file = state.dir / "mine.asc";
  state.ui.msgBoxAnswers = {mb::OK};
  state.ui.fileAnswers = {file.string()};
  m.CopyKey(0);
  EXPECT_EQ(clipboardWrites, 0);
  ASSERT_EQ(state.ui.Count("MsgBox"), 2);
  EXPECT_EQ(state.ui.asked[0].text, "L742\r\rL571");
  EXPECT_EQ(state.ui.asked[0].style, mb::OKCancel | mb::Exclamation);
  EXPECT_EQ(state.ui.asked[1].kind, "ChooseFile");
  EXPECT_EQ(state.ui.asked[2].text.rfind("L743:\r\r" + Id(keys.nopass), 0), 0u);
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::string saved = test::ReadFile(file);
  EXPECT_NE(saved.find("-----BEGIN PGP PRIVATE KEY BLOCK-----"), std::string::npos);
  EXPECT_NE(Fingerprints(*keys.remote, saved).find(keys.nopass), std::string::npos);

  // Cancel at the warning writes nothing.
  fs::remove(file);
  state.ui.asked.clear();
  state.ui.msgBoxAnswers = {mb::Cancel};
  state.ui.fileAnswers = {file.string()};
  m.CopyKey(0);
  EXPECT_EQ(state.ui.Count("ChooseFile"), 0);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(clipboardWrites, 0);
}

TEST_F(KeyRingWindow, FindWrapsRoundTheListAndBeepsWhenNothingMatches) {
  KeyRingModel m;
  m.SetView(&view);
  m.Load();
  const int remailer = IndexOf(m, keys.remailer);
  // Find Next before any search asks for the text.
  state.ui.inputAnswers = {{true, "REMAILER@"}};
  m.FindKey(1);
  EXPECT_EQ(state.ui.Count("InputBox"), 1);
  EXPECT_EQ(state.ui.asked[0].text, "L92");
  EXPECT_EQ(state.ui.asked[0].title, "L583");
  EXPECT_EQ(m.ListIndex, remailer);
  EXPECT_EQ(Selected(m), std::vector<std::string>{Id(keys.remailer)});
  // Found only in the current item: found again; Find Next asks nothing more.
  m.FindKey(1);
  EXPECT_EQ(state.ui.Count("InputBox"), 1);
  EXPECT_EQ(m.ListIndex, remailer);
  EXPECT_EQ(view.beeps, 0);
  // Nowhere: a beep, nothing selected, the buttons off.
  state.ui.inputAnswers = {{true, "nobody-has-this"}};
  m.FindKey(0);
  EXPECT_EQ(view.beeps, 1);
  EXPECT_TRUE(Selected(m).empty());
  EXPECT_FALSE(m.CopyDeleteEnabled);
  EXPECT_EQ(m.Properties[kPropFingerprint], "");
  // An empty answer ends the search.
  state.ui.inputAnswers = {{true, ""}};
  m.FindKey(0);
  EXPECT_EQ(m.SearchText, "nobody-has-this");
}

TEST_F(KeyRingWindow, DeleteRemovesTheSelectedKeysAndListsTheRingAgain) {
  GnupgHome ring;
  keys.remote->GivePublicKeyTo(keys.remailer, ring);
  keys.remote->GivePublicKeyTo(keys.expired, ring);
  keys.remote->GivePublicKeyTo(keys.disabled, ring);
  keys.home->GiveKeyPairTo(keys.nopass, "", ring);
  ring.Activate();
  KeyRingModel m;
  m.Load();
  ASSERT_EQ(m.List1.size(), 4u);

  // One key: asked with its item, Cancel keeps it.
  m.List1[static_cast<std::size_t>(IndexOf(m, keys.remailer))].selected = true;
  state.ui.msgBoxAnswers = {mb::Cancel};
  m.CopyKey(1);
  EXPECT_EQ(state.ui.asked[0].text,
            "L580\r\n\r\n" + Id(keys.remailer) + "\tRemailer <remailer@x.org>");
  EXPECT_EQ(state.ui.asked[0].title, "L95");
  EXPECT_EQ(m.List1.size(), 4u);

  // Two keys: both go.
  m.List1[static_cast<std::size_t>(IndexOf(m, keys.expired))].selected = true;
  state.ui.msgBoxAnswers = {mb::OK};
  m.CopyKey(1);
  EXPECT_EQ(state.ui.asked[1].text, "L3412 L582");
  EXPECT_EQ(m.List1.size(), 2u);
  EXPECT_EQ(IndexOf(m, keys.remailer), -1);
  EXPECT_NE(ring.Gpg({"--list-keys", keys.expired}).exitStatus, 0);

  // A private key is refused with the layer's message; the keys before it are gone anyway.
  for (auto& item : m.List1) item.selected = true;
  std::sort(m.List1.begin(), m.List1.end(), [&](const auto& a, const auto& b) {
    return a.text.rfind(Id(keys.disabled), 0) == 0 && b.text.rfind(Id(keys.disabled), 0) != 0;
  });
  state.ui.msgBoxAnswers = {mb::OK};
  m.CopyKey(1);
  ASSERT_EQ(state.ui.asked.size(), 4u);
  std::vector<char> msg(256);
  spgpgeterrorstring(kSpgpPrivateKeyPresent, msg.data());
  EXPECT_EQ(state.ui.asked[3].text, "L0\r" + std::string(msg.data()));
  ASSERT_EQ(m.List1.size(), 1u);
  EXPECT_EQ(m.List1[0].text.substr(0, 10), Id(keys.nopass));
  keys.home->Activate();
}

// --- frmKeys ---

const char* kPubA = "pub  1024/AAAA1111 1996/05/01 Zed Remailer <zed@x.org>";
const char* kPubB = "pub  2048/BBBB2222 1997/01/01 adam <adam@x.org>";
const char* kSecC = "sec   512/CCCC3333 1995/01/01 Me Myself <me@y.org>";

class KeyChooserWindow : public ::testing::Test {
 protected:
  test::StateFixture state;
  fs::path ring;
  std::string listing;
  std::vector<std::string> commands;
  test::FakePgpProgramRunner runner;
  test::FakeKeyWindows windows;
  std::function<void(KeyChooserModel&)> user;

  void SetUp() override {
    auto& s = St();
    s.PData[PD::PgpBackEnd] = "0";
    s.PData[PD::WorkFolder] = (state.dir / "work").string();
    fs::create_directory(state.dir / "work");
    UseLanguageMarkers();
    ring = state.dir.Write("PUBRING.PGP", "ring");
    listing = Listing("'" + ring.string() + "'");
    runner.run = [this](char, const std::string& command, const std::string&) {
      commands.push_back(command);
      std::ofstream(state.dir / "work" / "KeyRing.tmj") << listing;
      return true;
    };
    s.pgp.programRunner = &runner;
    s.pgp.keyWindows = &windows;
    windows.chooser = [this](KeyChooserModel& m) {
      m.Activate();
      if (user) user(m);
    };
  }
  static std::string Listing(const std::string& ringName) {
    return "\r\nKey ring: " + ringName + "\r\nType Bits/KeyID    Date       User ID\r\n" + kPubA +
           "\r\n" + kPubB + "\r\n" + kSecC + "\r\n3 matching keys found.\r\n";
  }
  KeyChooserModel& Window() { return *St().pgp.KeyChooser; }
  std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (const auto& i : Window().lstKeys) out.push_back(i.text);
    return out;
  }
};

TEST_F(KeyChooserWindow, PresetSelectsTheFirstMatchInSortedOrder) {
  user = [](KeyChooserModel& m) { m.OK(); };
  std::string result = ChooseKey("Select Keys", "X.ORG");
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"adam <adam@x.org>", "Me Myself <me@y.org>",
                                               "Zed Remailer <zed@x.org>"}));
  EXPECT_EQ(result, "0xBBBB2222   \"adam <adam@x.org>\"");
  EXPECT_EQ(Window().lblKeys, "Keyring: " + ring.string() + "  3 keys found.");
  EXPECT_EQ(KeyChooserModel::UserIdColumn(), 31);
  EXPECT_TRUE(Window().CancelVisible);
}

TEST_F(KeyChooserWindow, TwoKeysAndDetailsGiveTheSameResultForm) {
  user = [](KeyChooserModel& m) {
    m.SetDetails(true);
    EXPECT_EQ(m.lstKeys[0].text, kPubA);  // whole lines, sorted: "pub  1..." before "pub  2..."
    for (auto& item : m.lstKeys) item.selected = item.text.find("x.org") != std::string::npos;
    m.SelectionChanged();
    m.OK();
  };
  EXPECT_EQ(ChooseKey("Select Keys", ""),
            "0xAAAA1111 0xBBBB2222   \"Zed Remailer <zed@x.org>\" \"adam <adam@x.org>\"");
  user = [](KeyChooserModel& m) {
    m.SetDetails(false);
    for (auto& item : m.lstKeys) item.selected = item.text.find("x.org") != std::string::npos;
    m.SelectionChanged();
    m.OK();
  };
  EXPECT_EQ(ChooseKey("Select Keys", ""),
            "0xBBBB2222 0xAAAA1111   \"adam <adam@x.org>\" \"Zed Remailer <zed@x.org>\"");
}

TEST_F(KeyChooserWindow, ConventionalEncryptionAndTheHistory) {
  user = [](KeyChooserModel& m) {
    m.cboIDText = "-c";
    m.OK();
  };
  EXPECT_EQ(ChooseKey("Select Keys", ""), "-c");
  EXPECT_EQ(ChooseKey("Select Keys", ""), "-c");
  EXPECT_EQ(Window().cboIDHistory, std::vector<std::string>{"-c"});
  user = [](KeyChooserModel& m) {
    m.cboIDText = "0xAAAA1111   \"Zed Remailer <zed@x.org>\"";
    m.OK();
  };
  ChooseKey("Select Keys", "");
  EXPECT_EQ(Window().cboIDHistory,
            (std::vector<std::string>{"0xAAAA1111   \"Zed Remailer <zed@x.org>\"", "-c"}));
  // At most 40 entries.
  for (int i = 0; i < 45; ++i) {
    user = [i](KeyChooserModel& m) {
      m.cboIDText = "key" + std::to_string(i);
      m.OK();
    };
    ChooseKey("Select Keys", "");
  }
  EXPECT_EQ(Window().cboIDHistory.size(), 40u);
  EXPECT_EQ(Window().cboIDHistory.front(), "key37");
  // The window stayed loaded: one listing for all these choices.
  EXPECT_EQ(commands.size(), 1u);
}

TEST_F(KeyChooserWindow, ListsAgainOnlyWhenTheKeyRingFileChanged) {
  user = [](KeyChooserModel& m) { m.OK(); };
  ChooseKey("Select Keys", "");
  ChooseKey("Select Keys", "");
  EXPECT_EQ(commands.size(), 1u);
  struct utimbuf times {
    1000000000, 1000000000
  };
  ASSERT_EQ(utime(ring.c_str(), &times), 0);
  ChooseKey("Select Keys", "me@y");
  EXPECT_EQ(commands.size(), 2u);
  EXPECT_EQ(Window().cboIDText, "0xCCCC3333   \"Me Myself <me@y.org>\"");
}

TEST_F(KeyChooserWindow, AKeptListingWithoutAKeyRingIsShownAsItIs) {
  auto& s = St();
  s.PubKeys.assign(1001, "");
  s.PubKeys[0] = kPubA;
  s.PubKeys[1] = kPubB;
  s.PData[PD::KeyListCount] = "2";
  s.PData[PD::KeyListRing] = kNoAutoKeyRing;
  user = [](KeyChooserModel& m) { m.OK(); };
  ChooseKey("Select Keys", "zed");
  EXPECT_TRUE(commands.empty());
  EXPECT_EQ(Window().lblKeys, "Keyring: ???  2 keys found.");
  EXPECT_EQ(Window().cboIDText, "0xAAAA1111   \"Zed Remailer <zed@x.org>\"");
}

TEST_F(KeyChooserWindow, ReadListsAnotherKeyRingFile) {
  user = [](KeyChooserModel& m) {
    m.Read();
    m.Read();
    m.OK();
  };
  state.ui.inputAnswers = {{true, "/keys/FRIENDS"}, {false, ""}};
  ChooseKey("Select Keys", "");
  ASSERT_EQ(commands.size(), 3u);
  const std::string out = ">> " + ShellQuote(St().PData[PD::WorkFolder] + "/KeyRing.tmj");
  EXPECT_EQ(commands[1], "pgp +verbose=1 -kv /keys/FRIENDS.pgp " + out);
  EXPECT_EQ(commands[2], "pgp +verbose=1 -kv " + out);
  EXPECT_EQ(state.ui.asked[0].text, "L29:\r\r(L30)");
  EXPECT_EQ(state.ui.asked[0].title, "L31");
}

TEST_F(KeyChooserWindow, CancelAndTheCloseBox) {
  user = [](KeyChooserModel& m) {
    m.cboIDText = "typed";
    m.Cancel();
  };
  EXPECT_EQ(ChooseKey("L141", "x"), "");
  EXPECT_FALSE(Window().CancelVisible);
  user = [](KeyChooserModel& m) {
    m.cboIDText = "-c";
    m.OK();
  };
  ChooseKey("Select Keys", "");
  user = [](KeyChooserModel& m) { m.Close(); };
  EXPECT_EQ(ChooseKey("Select Keys", ""), "");
  EXPECT_EQ(St().pgp.KeyChooser, nullptr);  // unloaded: the history is gone
}

TEST(KeyChooserLayout, ControlsFollowTheWindowSize) {
  KeyChooserLayout l = LayoutKeyChooser(6000, 4000);
  EXPECT_EQ(l.cmdOK.left, 456);
  EXPECT_EQ(l.cmdOK.width, 1620);
  EXPECT_EQ(l.cmdRead.left, 456 + 1620 + 456);
  EXPECT_EQ(l.cmdRead.width, 1020);
  EXPECT_EQ(l.cmdCancel.left, 2532 + 1020 + 456);
  EXPECT_EQ(l.cmdCancel.top, 4000 - 336);
  EXPECT_EQ(l.lstKeys.height, 4000 - 1188);
  EXPECT_EQ(l.lstKeys.width, 6000 - 132);
  EXPECT_EQ(l.cboID.width, l.lstKeys.width);
  EXPECT_EQ(l.chkDetails.left, 6000 - 864);
  EXPECT_EQ(l.lblKeys.top, 4000 - 576);
}

}  // namespace
}  // namespace zvl
