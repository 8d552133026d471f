// Our pgp program, run the way the program runs it: command lines through /bin/sh.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/program_clock.h"
#include "core/shell_quote.h"
#include "core/state.h"
#include "core/util.h"
#include "pgp/key_list.h"
#include "pgp/key_lookup.h"
#include "pgp/spgp_passfd.h"
#include "pgp/test_spgp_keys.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;
using test::GnupgHome;
using test::ReadFile;

class PgpTool : public ::testing::Test {
 protected:
  test::PgpKeys& keys = test::Keys();
  test::StateFixture state;
  std::string log;

  void SetUp() override {
    ASSERT_TRUE(fs::exists(fs::path(ZVL_BIN_DIR) / "pgp")) << "build the pgp target first";
    std::string path = std::string(ZVL_BIN_DIR) + ":" + std::getenv("PATH");
    setenv("PATH", path.c_str(), 1);
    unsetenv("PGPPATH");
    auto& s = St();
    s.PData[PD::PgpBackEnd] = "0";
    s.PData[PD::WorkFolder] = state.dir.path().string();
  }
  // Runs a command line as the program does; its output is kept in `log`.
  bool Run(const std::string& command) {
    auto out = state.dir / "run.log";
    fs::remove(out);
    bool ok = RunPgpCommandLine('D', command, out.string());
    log = ReadFile(out);
    return ok;
  }
  std::string Id(const std::string& fpr) { return GnupgHome::KeyIdOf(fpr); }
  std::string Q(const fs::path& p) { return ShellQuote(p.string()); }
  fs::path Plain() { return state.dir.Write("msg.txt", "Meet at noon.\r\n"); }
};

TEST_F(PgpTool, KeyListingIsTheFormTheKeyListReads) {
  ASSERT_EQ(ListKeysWithPgp(""), "");
  auto& s = St();
  EXPECT_EQ(s.PData[PD::KeyListCount], "6");
  EXPECT_EQ(s.PData[PD::KeyListRing], (keys.home->path() / "pubring.kbx").string());
  std::string info;
  std::string line = FindKeyId("remailer@x.org", false, info);
  EXPECT_EQ(line,
            "pub   255/" + Id(keys.remailer).substr(2) + " 2020/01/01 Remailer <remailer@x.org>");
  line = FindKeyId(Id(keys.alice), false, info);
  EXPECT_EQ(line.substr(0, 3), "sec");
  // Keys that cannot be used show PGP's marker where the user id stands.
  EXPECT_EQ(FindKeyId("old@x.org", false, info), "");
  EXPECT_NE(FindKeyId(Id(keys.revoked), false, info).find("*** KEY REVOKED ***"),
            std::string::npos);
  EXPECT_NE(FindKeyId(Id(keys.expired), false, info).find("*** KEY EXPIRED ***"),
            std::string::npos);
  EXPECT_NE(FindKeyId(Id(keys.disabled), false, info).find("*** KEY DISABLED ***"),
            std::string::npos);
}

TEST_F(PgpTool, EncryptToARecipientReadBackByGpg) {
  auto in = Plain();
  ASSERT_TRUE(Run("pgp +bat -eat " + Q(in) + " " + Id(keys.remailer))) << log;
  auto out = state.dir / "msg.asc";
  ASSERT_TRUE(fs::exists(out));
  auto dec = keys.remote->Gpg({"--decrypt"}, ReadFile(out));
  EXPECT_EQ(dec.out, "Meet at noon.\r\n") << dec.err;
  ASSERT_TRUE(Run("pgp +bat -e " + Q(in) + " " + Id(keys.remailer) + " " + Id(keys.nopass)));
  EXPECT_EQ(keys.home->Gpg({"--decrypt"}, ReadFile(state.dir / "msg.pgp")).out,
            "Meet at noon.\r\n");
}

// Encryption picks its keys by the engine's rules (it reads gpg's own listing): keys that
// cannot encrypt are refused, an address finds only its own key.
TEST_F(PgpTool, EncryptionChoosesKeysLikeTheEngine) {
  auto in = Plain();
  auto out = state.dir / "msg.asc";
  for (const std::string& refused : {Id(keys.revoked), Id(keys.expired), Id(keys.disabled),
                                     std::string("mailer@x.org"), std::string("nobody")}) {
    EXPECT_FALSE(Run("pgp +bat -eat " + Q(in) + " " + Q(refused))) << refused;
    EXPECT_FALSE(fs::exists(out)) << refused;
  }
  ASSERT_TRUE(Run("pgp +bat -eat " + Q(in) + " " + Q("Remailer <REMAILER@x.org>"))) << log;
  auto dec = keys.remote->Gpg({"--decrypt"}, ReadFile(out));
  EXPECT_EQ(dec.out, "Meet at noon.\r\n") << dec.err;
}

// The key listing kept between runs is used only while the ring, the trust database (a key
// disabled there) and the options are as they were when it was made.
TEST_F(PgpTool, AKeptKeyListingFollowsEveryChangeOfTheRing) {
  GnupgHome own;
  std::string dan = own.MakeKey("Dan <dan@w.org>");
  auto in = Plain();
  auto out = state.dir / "msg.asc";
  ASSERT_TRUE(Run("pgp +bat -eat " + Q(in) + " dan@w.org")) << log;
  ASSERT_TRUE(fs::exists(own.path() / "zorvel-keys.lst"));
  ASSERT_TRUE(Run("pgp +bat -eat " + Q(in) + " dan@w.org")) << "from the kept listing: " << log;
  // Cut off after its three head lines: read as no listing, and made again.
  std::string kept = ReadFile(own.path() / "zorvel-keys.lst");
  std::size_t third = kept.find('\n', kept.find('\n', kept.find('\n') + 1) + 1);
  std::ofstream(own.path() / "zorvel-keys.lst", std::ios::binary) << kept.substr(0, third);
  ASSERT_TRUE(Run("pgp +bat -eat " + Q(in) + " dan@w.org")) << "from a cut listing: " << log;
  EXPECT_EQ(ReadFile(own.path() / "zorvel-keys.lst"), kept);
  own.Disable(dan);
  fs::remove(out);
  EXPECT_FALSE(Run("pgp +bat -eat " + Q(in) + " dan@w.org")) << "disabled since";
  EXPECT_FALSE(fs::exists(out));
  std::string erin = own.MakeKey("Erin <erin@w.org>");
  EXPECT_TRUE(Run("pgp +bat -eat " + Q(in) + " erin@w.org")) << "added since: " << log;
  own.Gpg({"--yes", "--delete-secret-and-public-keys", erin});
  EXPECT_FALSE(Run("pgp +bat -eat " + Q(in) + " erin@w.org")) << "removed since";
}

// A signed and encrypted message: the plaintext, and the signature named by its key.
TEST_F(PgpTool, DecryptionReportsTheSignaturesInside) {
  auto in = Plain();
  ASSERT_TRUE(Run("pgp +bat -seat " + Q(in) + " " + Id(keys.nopass) + " -u " + Id(keys.nopass)))
      << log;
  auto out = state.dir / "back.txt";
  ASSERT_TRUE(Run("pgp +bat " + Q(state.dir / "msg.asc") + " -o " + Q(out))) << log;
  EXPECT_EQ(ReadFile(out), "Meet at noon.\r\n");
  EXPECT_NE(log.find("Good signature from user \"Nopass <nopass@z.org>\"."), std::string::npos)
      << log;
  EXPECT_NE(log.find("using key " + Id(keys.nopass)), std::string::npos) << log;
}

TEST_F(PgpTool, PassphraseThroughPgpPassFd) {
  auto in = Plain();
  ASSERT_TRUE(Run("pgp +bat -eat " + Q(in) + " " + Id(keys.alice)));
  auto enc = state.dir / "msg.asc", out = state.dir / "out.tmj";
  {
    PgpPassphraseFd pass(test::PgpKeys::kAlicePass);
    ASSERT_TRUE(pass.ok());
    ASSERT_TRUE(Run(pass.CommandPrefix() + "pgp +bat " + Q(enc) + " -o " + Q(out))) << log;
  }
  EXPECT_EQ(ReadFile(out), "Meet at noon.\r\n");
  fs::remove(out);
  {
    PgpPassphraseFd pass("wrong");
    EXPECT_FALSE(Run(pass.CommandPrefix() + "pgp +bat " + Q(enc) + " -o " + Q(out)));
  }
  EXPECT_FALSE(fs::exists(out));
  EXPECT_NE(log.find("Bad passphrase"), std::string::npos) << log;
  // No descriptor in batch mode: only keys without a passphrase open.
  EXPECT_FALSE(Run("pgp +bat " + Q(enc) + " -o " + Q(out)));
  EXPECT_FALSE(fs::exists(out));
  // Signing takes its passphrase the same way.
  {
    PgpPassphraseFd pass(test::PgpKeys::kAlicePass);
    ASSERT_TRUE(
        Run(pass.CommandPrefix() + "pgp +bat +clearsig=on -sat " + Q(in) + " -u " + Id(keys.alice)))
        << log;
  }
  auto verify = keys.home->Gpg({"--verify"}, ReadFile(enc), true);
  EXPECT_NE(verify.status.find("GOODSIG"), std::string::npos);
  EXPECT_EQ(ReadFile(enc).rfind("-----BEGIN PGP SIGNED MESSAGE-----", 0), 0u);
}

// gpg runs in the C locale under our pgp: a passphrase beyond ASCII, set in the user's
// locale, still opens the key, byte for byte.
TEST_F(PgpTool, APassphraseBeyondAsciiOpensTheKey) {
  GnupgHome own;
  const std::string pass =
      "Gr\xc3\xbc\xc3\x9f"
      "e \xe2\x82\xac";  // "Grüße €" in UTF-8
  own.MakeKey("Umlaut <u@w.org>", pass);
  auto in = Plain();
  ASSERT_TRUE(Run("pgp +bat -eat " + Q(in) + " u@w.org")) << log;
  auto enc = state.dir / "msg.asc", out = state.dir / "out.tmj";
  {
    PgpPassphraseFd right(pass);
    ASSERT_TRUE(Run(right.CommandPrefix() + "pgp +bat " + Q(enc) + " -o " + Q(out))) << log;
  }
  EXPECT_EQ(ReadFile(out), "Meet at noon.\r\n");
  fs::remove(out);
  PgpPassphraseFd wrong(
      "Gr\xfc\xdf"
      "e \x80");  // the same letters in another charset
  EXPECT_FALSE(Run(wrong.CommandPrefix() + "pgp +bat " + Q(enc) + " -o " + Q(out)));
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(PgpTool, APassphraseOnTheCommandLineIsRefused) {
  auto in = Plain();
  EXPECT_FALSE(Run("pgp +bat -cat -z\"secret\" " + Q(in)));
  EXPECT_FALSE(fs::exists(state.dir / "msg.asc"));
  EXPECT_NE(log.find("PGPPASSFD"), std::string::npos);
}

TEST_F(PgpTool, ConventionalEncryptionAndDecryption) {
  auto in = Plain();
  {
    PgpPassphraseFd pass("hop secret");
    ASSERT_TRUE(Run(pass.CommandPrefix() + "pgp +bat -c " + Q(in))) << log;
  }
  auto enc = state.dir / "msg.pgp";
  auto check = keys.home->Gpg(
      {"--pinentry-mode", "loopback", "--passphrase", "hop secret", "--decrypt"}, ReadFile(enc));
  EXPECT_EQ(check.out, "Meet at noon.\r\n");
  auto out = state.dir / "back.txt";
  PgpPassphraseFd pass("hop secret");
  ASSERT_TRUE(Run(pass.CommandPrefix() + "pgp +bat " + Q(enc) + " -o " + Q(out)));
  EXPECT_EQ(ReadFile(out), "Meet at noon.\r\n");
}

TEST_F(PgpTool, SignatureCarriesTheSigningMomentHandedOver) {
  auto in = Plain();
  state.clock.Set(std::chrono::system_clock::from_time_t(1715009400));
  St().TimeZoneOffset = 0;
  ShiftClockForPgpStamp(true);
  {
    PgpPassphraseFd pass(test::PgpKeys::kAlicePass);
    EXPECT_TRUE(Run(pass.CommandPrefix() + "pgp +bat -seat " + Q(in) + " " + Id(keys.remailer) +
                    " -u " + Id(keys.alice)))
        << log;
  }
  ShiftClockForPgpStamp(false);
  keys.home->GivePublicKeyTo(keys.alice, *keys.remote);
  auto check = keys.remote->Gpg({"--decrypt"}, ReadFile(state.dir / "msg.asc"), true);
  // Text mode ("t"): the receiver gets the text with its own line ends.
  EXPECT_EQ(check.out, "Meet at noon.\n");
  EXPECT_NE(check.status.find("VALIDSIG " + keys.alice + " 2024-05-06 1714953601 "),
            std::string::npos)
      << check.status;
}

// Output files: an existing one is never truncated or removed by a failed run, a link at the
// output name is replaced rather than followed, and a new plaintext file is the user's alone.
TEST_F(PgpTool, OutputFilesAreMadeNewAndOnlyTheRunsOwnAreRemoved) {
  auto in = Plain();
  auto enc = state.dir / "msg.asc";
  state.dir.Write("msg.asc", "kept output\n");
  EXPECT_FALSE(Run("pgp +bat -eat " + Q(in) + " nobody@unknown.example"));
  EXPECT_EQ(ReadFile(enc), "kept output\n") << "an unknown recipient";

  ASSERT_TRUE(Run("pgp +bat -eat " + Q(in) + " " + Id(keys.alice))) << log;
  auto plain = state.dir / "plain.txt";
  state.dir.Write("plain.txt", "the user's own file\n");
  {
    PgpPassphraseFd pass("wrong");
    EXPECT_FALSE(Run(pass.CommandPrefix() + "pgp +bat " + Q(enc) + " -o " + Q(plain)));
  }
  EXPECT_EQ(ReadFile(plain), "the user's own file\n") << "a wrong passphrase";

  // A link planted at the output name (as in a folder others can write) gets no plaintext.
  fs::path shared = state.dir / "shared";
  fs::create_directory(shared);
  fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
  auto victim = state.dir.Write("victim.txt", "someone else's\n");
  fs::create_symlink(victim, shared / "out.txt");
  {
    PgpPassphraseFd pass(test::PgpKeys::kAlicePass);
    ASSERT_TRUE(Run(pass.CommandPrefix() + "pgp +bat " + Q(enc) + " -o " + Q(shared / "out.txt")))
        << log;
  }
  EXPECT_EQ(ReadFile(victim), "someone else's\n");
  EXPECT_FALSE(fs::is_symlink(shared / "out.txt"));
  EXPECT_EQ(ReadFile(shared / "out.txt"), "Meet at noon.\r\n");
  EXPECT_EQ(fs::status(shared / "out.txt").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  // The key extraction writes the same way.
  fs::create_symlink(victim, state.dir / "ZVLKey.asc");
  ASSERT_TRUE(Run("pgp +bat -kxa " + Id(keys.nopass) + " " + Q(state.dir / "ZVLKey"))) << log;
  EXPECT_EQ(ReadFile(victim), "someone else's\n");
  EXPECT_FALSE(fs::is_symlink(state.dir / "ZVLKey.asc"));
  EXPECT_TRUE(state.dir.Read("ZVLKey.asc").rfind("-----BEGIN PGP", 0) == 0);
  for (const auto& e : fs::directory_iterator(shared))
    EXPECT_NE(e.path().extension(), ".tmj") << "no copy of a run is left: " << e.path();
}

TEST_F(PgpTool, KeyWordsAfterTheFileAreNeverSettings) {
  auto in = Plain();
  // "+encrypttoself" and "+myname=..." as recipients would add a recipient of their own.
  EXPECT_FALSE(Run("pgp +bat -eat " + Q(in) + " " + Id(keys.remailer) +
                   " +encrypttoself +myname=" + Id(keys.alice)));
  EXPECT_NE(log.find("+encrypttoself"), std::string::npos) << "not found as a key: " << log;
  EXPECT_FALSE(fs::exists(state.dir / "msg.asc"));
}

TEST_F(PgpTool, ExtractAPublicKeyForTheWorkFolder) {
  std::string command = "pgp +bat -kxa " + Id(keys.nopass) + " " + Q(state.dir / "ZVLKey");
  ASSERT_TRUE(Run(command)) << log;
  std::string key = ReadFile(state.dir / "ZVLKey.asc");
  EXPECT_EQ(key.rfind("-----BEGIN PGP PUBLIC KEY BLOCK-----", 0), 0u);
  GnupgHome third;
  auto imp = third.Gpg({"--import"}, key, true);
  EXPECT_NE(imp.status.find("IMPORT_OK 1 " + keys.nopass), std::string::npos);
}

TEST_F(PgpTool, MyNameFromConfigSignsWhenNoUserIsGiven) {
  auto folder = state.dir / "pgppath";
  fs::create_directory(folder);
  std::ofstream(folder / "config.txt")
      << "# settings\r\nArmorlines = 0\r\nMyName = nopass@z.org\r\n";
  setenv("PGPPATH", folder.c_str(), 1);
  auto in = Plain();
  bool ok = Run("pgp +bat +clearsig=on -sat " + Q(in));
  unsetenv("PGPPATH");
  ASSERT_TRUE(ok) << log;
  auto verify = keys.home->Gpg({"--verify"}, ReadFile(state.dir / "msg.asc"), true);
  EXPECT_NE(verify.status.find("GOODSIG"), std::string::npos);
  EXPECT_NE(verify.status.find("Nopass"), std::string::npos);
}

TEST_F(PgpTool, AKeyFileGivenAloneAddsItsKeys) {
  // Armoured, the file says so in its text; binary, only its first packet tells.
  GnupgHome elsewhere;
  std::string carol = elsewhere.MakeKey("Carol <carol@w.org>");
  for (bool armor : {true, false}) {
    std::vector<std::string> exportArgs = {"--export", carol};
    if (armor) exportArgs.insert(exportArgs.begin(), "--armor");
    auto file = state.dir.Write(armor ? "carol.asc" : "carol.gpg", elsewhere.Gpg(exportArgs).out);
    keys.home->Activate();
    ASSERT_TRUE(Run("pgp " + Q(file))) << armor << log;
    EXPECT_EQ(keys.home->Gpg({"--list-keys", carol}).exitStatus, 0) << armor;
    keys.home->Gpg({"--yes", "--delete-keys", carol});
  }
}

}  // namespace
}  // namespace zvl
