// Decryption through both back ends, the armour's Version line and the passphrase test.
#include "pgp/pgp_decrypt.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "core/state.h"
#include "pgp/pgp_encrypt.h"
#include "pgp/pgp_results.h"
#include "pgp/spgp.h"
#include "pgp_ops_fixture.h"
#include "platform/files.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;

constexpr char kText[] = "Meet at noon.\r\n";

// Each TEST_P here runs once per back end. Expectations inside !Program() are results that are
// checked for the library alone.
class PgpDecrypt : public test::PgpOpsTest, public ::testing::WithParamInterface<test::PgpBackEnd> {
 protected:
  bool Program() const { return GetParam() == test::PgpBackEnd::Program; }
  void SetUp() override { UseBackEnd(GetParam()); }

  // A file gpg made in the user's home.
  std::string Made(const std::string& name, const std::vector<std::string>& args,
                   const std::string& pass = "") {
    // Loopback makes gpg take the passphrase from the command line and not from a prompt, and the
    // trust model lets it encrypt to keys nobody has certified. These options come first and the
    // caller's own follow. A failure is reported with EXPECT, as ASSERT cannot be used in a
    // function that returns a value.
    std::vector<std::string> all = {"--pinentry-mode", "loopback",      "--passphrase", pass,
                                    "--armor",         "--trust-model", "always"};
    all.insert(all.end(), args.begin(), args.end());
    auto r = keys.home->Gpg(all, kText);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    return fx.dir.Write(name, r.out).string();
  }
  std::vector<fs::path> WorkFiles() { return ListMatching(work, "*"); }
};

TEST_P(PgpDecrypt, ConventionalAndPublicKeyMessagesOpenIntoAPrivateFile) {
  // Starts at 7, so the 0 expected below must have been written by the call.
  std::int32_t code = 7;
  std::string sig;
  std::string conv = Made("conv.asc", {"--symmetric"}, "sesame");
  std::string out = PgpDecryptFile(conv, "sesame", code, sig);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(code, 0);
  EXPECT_EQ(fs::path(out).parent_path(), work);
  EXPECT_EQ(ReadFile(out), kText);
  struct stat info {};
  ASSERT_EQ(::stat(out.c_str(), &info), 0);
  // The mask drops the file type bits; what is left must be read and write for the owner and
  // nothing for others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  fs::remove(out);

  // To Alice, signed by Nopass: the library hands back the signature result.
  std::string signedMsg =
      Made("signed.asc", {"-r", keys.alice, "-u", keys.nopass, "--sign", "--encrypt"});
  // The message is opened with Alice's passphrase, as she is the recipient; the signer's key plays
  // no part in unlocking it.
  out = PgpDecryptFile(signedMsg, test::PgpKeys::kAlicePass, code, sig);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(ReadFile(out), kText);
  if (!Program()) {
    EXPECT_EQ(ParseSignatureResult(sig).Status, "SIGNED_GOOD") << sig;
  }
  fs::remove(out);

  // A key without passphrase, with the marker.
  std::string toNopass = Made("nopass.asc", {"-r", keys.nopass, "--encrypt"});
  // A key without a passphrase is named by the marker, not by an empty string.
  out = PgpDecryptFile(toNopass, kNoPassphraseMarker, code, sig);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(ReadFile(out), kText);
}

TEST_P(PgpDecrypt, AWrongPassphraseLeavesNothing) {
  std::string conv = Made("conv.asc", {"--symmetric"}, "sesame");
  std::int32_t code = 0;
  // Filled beforehand, so that the library branch can show that a failed run clears it.
  std::string sig = "Decrypt";
  EXPECT_EQ(PgpDecryptFile(conv, "wrong", code, sig), "");
  std::string toAlice = Made("alice.asc", {"-r", keys.alice, "--encrypt"});
  EXPECT_EQ(PgpDecryptFile(toAlice, "wrong", code, sig), "");
  if (!Program()) {
    EXPECT_EQ(code, kSpgpBadPassphrase);
    EXPECT_EQ(sig, "");
  }
  // Checked after a conventional and a public-key failure, so neither may leave a partly written
  // text or an error file in the work folder.
  EXPECT_TRUE(WorkFiles().empty());
  // A missing input: nothing at all.
  EXPECT_EQ(PgpDecryptFile((fx.dir.path() / "none.asc").string(), "x", code, sig), "");
}

TEST_P(PgpDecrypt, PassphraseTestProvesTheKeyAndLeavesNoFile) {
  EXPECT_EQ(TestPassphrase("alice@z.org", test::PgpKeys::kAlicePass), "");
  EXPECT_EQ(TestPassphrase("alice@z.org", "not it"), "T142\r\n");
  // Looks at the start alone, because further text may follow T141; the wrong passphrase above
  // gives exactly its one line.
  EXPECT_EQ(TestPassphrase("nobody@nowhere.org", "x").rfind("T141\r\n", 0), 0u);
  // Only the failed command's output stays, for the DOS error window.
  for (const auto& f : WorkFiles()) EXPECT_EQ(f.string(), St().pgp.DosErrorFile);
}

INSTANTIATE_TEST_SUITE_P(BackEnds, PgpDecrypt,
                         ::testing::Values(test::PgpBackEnd::Library, test::PgpBackEnd::Program),
                         [](const auto& info) { return test::BackEndName(info.param); });

// --- the armour's Version line ---

class ArmorVersion : public ::testing::Test {
 protected:
  // Feeds the text through string streams and returns what was written together with the
  // function's result, which tells whether a header was rewritten.
  std::pair<std::string, bool> Copy(const std::string& in, bool rewrite = true) {
    std::istringstream src(in);
    std::ostringstream dst;
    bool ok = CopyArmorRewriteVersion(dst, src, rewrite);
    return {dst.str(), ok};
  }
  test::StateFixture fx;
};

TEST_F(ArmorVersion, HeaderBlockBecomesOneVersionLineAndAnEmptyLine) {
  // The leading blanks are dropped in the output. The old Version and Comment lines both go, and
  // one new Version line takes their place.
  St().Cnf[CnfSec::Global][CnfGlobal::ArmorVersion] = "  Zorvel";
  auto [out, ok] = Copy(
      "-----BEGIN PGP MESSAGE-----\nVersion: GnuPG v2\nComment: made here\n\nhQEMA1\n=abcd\n"
      "-----END PGP MESSAGE-----\n");
  EXPECT_TRUE(ok);
  EXPECT_EQ(out,
            "-----BEGIN PGP MESSAGE-----\r\nVersion: Zorvel\r\n\r\nhQEMA1\r\n=abcd\r\n"
            "-----END PGP MESSAGE-----\r\n");
  // GnuPG writes no header at all: the Version line is there all the same.
  St().Cnf[CnfSec::Global][CnfGlobal::ArmorVersion] = std::string(80, 'v');
  // The version of 80 characters is cut to 70. The last input line has no line end, yet the output
  // ends with one.
  std::tie(out, ok) =
      Copy("-----BEGIN PGP MESSAGE-----\r\n\r\nhQEMA1\r\n-----END PGP MESSAGE-----");
  EXPECT_TRUE(ok);
  EXPECT_EQ(out, "-----BEGIN PGP MESSAGE-----\r\nVersion: " + std::string(70, 'v') +
                     "\r\n\r\nhQEMA1\r\n-----END PGP MESSAGE-----\r\n");
}

TEST_F(ArmorVersion, RandomVersionsAreThoseOfPgp26) {
  // The version is drawn anew for each copy when none is set, so the test repeats the copy and
  // asks only that each result is one of the four.
  for (int i = 0; i < 40; ++i) {
    auto [out, ok] = Copy("-----BEGIN PGP MESSAGE-----\n\nhQ\n-----END PGP MESSAGE-----\n");
    // The BEGIN line has 27 characters and its line end 2, so the Version line starts at 29 and
    // runs to the next line end.
    std::string v = out.substr(29, out.find("\r\n", 29) - 29);
    EXPECT_TRUE(v == "Version: 2.6.2" || v == "Version: 2.6.3" || v == "Version: 2.6.3i" ||
                v == "Version: N/A")
        << v;
  }
}

TEST_F(ArmorVersion, NoArmourOrNoRewriteCopiesUnchanged) {
  // False means that no header was rewritten, not that the copy failed: the text is still written,
  // with its line ends turned into CR LF.
  auto [out, ok] = Copy("plain\ntext\n");
  EXPECT_FALSE(ok);
  EXPECT_EQ(out, "plain\r\ntext\r\n");
  std::tie(out, ok) = Copy("-----BEGIN PGP MESSAGE-----\nVersion: x\n", false);
  EXPECT_FALSE(ok);
  EXPECT_EQ(out, "-----BEGIN PGP MESSAGE-----\r\nVersion: x\r\n");
}

TEST_F(ArmorVersion, ClearSignedTextKeepsItsHashHeaderAndStillVerifies) {
  auto& keys = test::Keys();
  // The digest is fixed so that the Hash header written by hand below names the one gpg really
  // used. The line starting with a dash is in the text because clear-signing escapes such lines,
  // and the escape must come through the copy for the signature to hold.
  auto r = keys.home->Gpg({"--pinentry-mode", "loopback", "--passphrase", "", "--digest-algo",
                           "SHA256", "-u", keys.nopass, "--clearsign"},
                          "Meet at noon.\r\n- a dashed line\r\n");
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  // Replaces gpg's own header with one that also has a Comment. The + 1 keeps the second of the
  // two line feeds, which is the empty line that ends the header.
  std::string signedText = "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\nComment: x\n" +
                           r.out.substr(r.out.find("\n\n") + 1);
  auto [out, ok] = Copy(signedText);
  EXPECT_TRUE(ok);
  EXPECT_EQ(out.rfind("-----BEGIN PGP SIGNED MESSAGE-----\r\nHash: SHA256\r\n\r\nMeet at noon.", 0),
            0u)
      << out;
  EXPECT_EQ(out.find("Comment: x"), std::string::npos);
  // No version is set here, and the signature block gets N/A, not one of the numbers drawn for
  // message armour.
  EXPECT_NE(out.find("-----BEGIN PGP SIGNATURE-----\r\nVersion: N/A\r\n\r\n"), std::string::npos);
  // The proof that matters: gpg still accepts the signature after the headers and line ends were
  // changed.
  auto check = keys.home->Gpg({"--verify"}, out, true);
  EXPECT_NE(check.status.find("GOODSIG"), std::string::npos) << check.status << check.err;
}

}  // namespace
}  // namespace zvl
