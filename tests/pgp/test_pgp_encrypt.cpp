// Encryption and signing through both back ends (the PGP library layer and our pgp program
// run by the DOS helper), each result checked by gpg itself.
#include "pgp/pgp_encrypt.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

#include "core/program_clock.h"
#include "core/state.h"
#include "core/util_date.h"
#include "core/win_services.h"
#include "pgp_ops_fixture.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;

constexpr char kPlainText[] = "Meet at noon.\r\n";
// A file name the shell would take apart if it were pasted into a line unquoted.
constexpr char kAwkwardName[] = "it's; touch PWNED $(id) `id`.txt";

// With mode 0 the recipients field holds the passphrase of a conventional encryption. With mode 1
// it lists keys, and when it is empty the text is only signed.
struct Mode {
  const char* name;
  int mode;
  const char* recipients;
  const char* signer;
  bool clear;
};

class PgpEncrypt : public test::PgpOpsTest, public ::testing::WithParamInterface<test::PgpBackEnd> {
 protected:
  bool Program() const { return GetParam() == test::PgpBackEnd::Program; }
  void SetUp() override { UseBackEnd(GetParam()); }

  // The signer is taken by value because PgpEncryptFile may change the string it is given. A test
  // that wants to see the changed signer calls that function directly.
  std::string Encrypt(const std::string& input, const std::string& keys, int mode,
                      std::string signer, const std::string& pass, bool clear, bool binary) {
    // A known text, so that an expected empty err proves that the call cleared it.
    err = "unchanged";
    return PgpEncryptFile(input, keys, mode, err, signer, pass, clear, binary);
  }
  std::string err;
};

// gpg's answer to a file: the plain text and the status lines.
test::GpgRun Open(const test::GnupgHome& home, const std::string& file,
                  const std::string& pass = "") {
  std::vector<std::string> args = {"--pinentry-mode", "loopback", "--passphrase", pass,
                                   "--decrypt"};
  auto r = home.Gpg(args, ReadFile(file), true);
  // The home passed in may be the remailer's, so the user's own is made active again before the
  // next encryption.
  test::Keys().home->Activate();
  return r;
}

TEST_P(PgpEncrypt, EveryModeArmouredAndBinaryOpensWithGpg) {
  auto& k = keys;
  // The signer is given once by address and once by name; both must lead to Alice's key, as the
  // VALIDSIG check below shows.
  const Mode modes[] = {
      {"conventional", 0, "sesame", "", false},
      {"encrypt", 1, "remailer@x.org", "", false},
      {"sign", 1, "", "alice@z.org", false},
      {"encrypt and sign", 1, "remailer@x.org", "Alice", false},
      {"clear-sign", 1, "", "alice@z.org", true},
  };
  for (const Mode& m : modes) {
    for (bool binary : {false, true}) {
      SCOPED_TRACE(std::string(m.name) + (binary ? " binary" : " armoured"));
      std::string input = Plain(kAwkwardName, kPlainText);
      std::string out = Encrypt(input, m.recipients, m.mode, m.signer, test::PgpKeys::kAlicePass,
                                m.clear, binary);
      ASSERT_FALSE(out.empty()) << err;
      EXPECT_EQ(err, "");
      EXPECT_EQ(out, (fx.dir.path() /
                      (std::string("it's; touch PWNED $(id) `id`") + (binary ? ".pgp" : ".asc")))
                         .string());
      EXPECT_EQ(ReadFile(input), kPlainText);
      std::string bytes = ReadFile(out);
      // Mode 0 is left out because its recipients field is a passphrase.
      const bool signOnly = m.mode == 1 && std::string(m.recipients).empty();
      // The library's clear-sign flag makes a clear-signed text even when binary was asked
      // for; the program's armoured signature is always clear-signed.
      const bool clearSigned = signOnly && (Program() ? !binary : m.clear);
      // Binary output has no armour line, except where the library clear-signs in spite of the
      // binary flag.
      EXPECT_EQ(bytes.rfind("-----BEGIN PGP ", 0) == 0, !binary || clearSigned);
      EXPECT_EQ(bytes.rfind("-----BEGIN PGP SIGNED MESSAGE-----", 0) == 0, clearSigned);
      // Opened by whoever should be able to: the conventional text with its passphrase, a
      // signature in the user's home, and an encrypted text in the remailer's home, which stands
      // for the receiving side.
      test::GpgRun r = m.mode == 0                         ? Open(*k.home, out, "sesame")
                       : std::string(m.recipients).empty() ? Open(*k.home, out)
                                                           : Open(*k.remote, out);
      ASSERT_EQ(r.exitStatus, 0) << r.err;
      // A clear-signed text comes back with the line ends gpg gives it.
      EXPECT_EQ(clearSigned ? r.out.substr(0, 13) : r.out,
                clearSigned ? "Meet at noon." : kPlainText);
      const bool signs = !std::string(m.signer).empty();
      // Checked in both directions: a signature by Alice must be there when a signer was given and
      // absent when none was.
      EXPECT_EQ(r.status.find("VALIDSIG " + k.alice) != std::string::npos, signs) << r.status;
      // The next mode writes to the same name, so a file left here could pass for its result.
      fs::remove(out);
    }
  }
  // No shell may have run the touch that is part of the file name.
  EXPECT_FALSE(fs::exists(fx.dir.path() / "PWNED"));
}

TEST_P(PgpEncrypt, AKeyWithoutPassphraseSignsWithTheMarker) {
  std::string out =
      Encrypt(Plain("note.txt"), "", 1, "nopass@z.org", kNoPassphraseMarker, false, false);
  ASSERT_FALSE(out.empty()) << err;
  auto r = Open(*keys.home, out);
  EXPECT_NE(r.status.find("VALIDSIG " + keys.nopass), std::string::npos) << r.status;
}

TEST_P(PgpEncrypt, EachOfSeveralAddressesGetsItsOwnKey) {
  // Addresses are separated by a blank. One output file must open in both homes, each with its own
  // secret key.
  std::string out =
      Encrypt(Plain("note.txt"), "remailer@x.org alice@z.org", 1, "", "", false, false);
  ASSERT_FALSE(out.empty()) << err;
  EXPECT_EQ(Open(*keys.remote, out).out, kPlainText);
  EXPECT_EQ(Open(*keys.home, out, test::PgpKeys::kAlicePass).out, kPlainText);
  // Key ids, and a user id written as name and address.
  std::string ids =
      test::GnupgHome::KeyIdOf(keys.remailer) + " " + test::GnupgHome::KeyIdOf(keys.alice);
  out = Encrypt(Plain("note.txt"), ids, 1, "", "", false, false);
  ASSERT_FALSE(out.empty()) << err;
  EXPECT_EQ(Open(*keys.remote, out).out, kPlainText);
  EXPECT_EQ(Open(*keys.home, out, test::PgpKeys::kAlicePass).out, kPlainText);
  // A name with its address contains blanks itself, so it must be taken as one recipient and not
  // be split into three. This form is checked with the library alone.
  if (!Program()) {
    out = Encrypt(Plain("note.txt"), "Some Remailer <remailer@x.org>", 1, "", "", false, false);
    ASSERT_FALSE(out.empty()) << err;
    EXPECT_EQ(Open(*keys.remote, out).out, kPlainText);
  }
}

TEST_P(PgpEncrypt, AWrongPassphraseGivesTheErrorAndNoFile) {
  std::string input = Plain("note.txt");
  std::string signer = "alice@z.org";
  err.clear();
  // Called directly and not through Encrypt, because the signer as changed by the call is checked
  // at the end.
  std::string out = PgpEncryptFile(input, "remailer@x.org", 1, err, signer, "wrong", 0, 0);
  EXPECT_EQ(out, "");
  EXPECT_FALSE(fs::exists(fx.dir.path() / "note.asc"));
  if (Program()) {
    EXPECT_EQ(err, "T164");
    // The helper's output is kept for the DOS error window, with the line as it may be shown.
    ASSERT_EQ(dosErrors.size(), 1u);
    // The kept command line shows a mask in place of the passphrase. The word itself may appear
    // neither there nor in the file on disk.
    EXPECT_NE(dosErrors[0].find("-z\"***Passphrase***\""), std::string::npos) << dosErrors[0];
    EXPECT_EQ(dosErrors[0].find("wrong"), std::string::npos);
    EXPECT_EQ(St().pgp.DosErrorFile, dosErrorTag);
    EXPECT_TRUE(fs::exists(dosErrorTag));
    EXPECT_EQ(ReadFile(dosErrorTag).find("wrong"), std::string::npos);
    // The next failure's file takes its place.
    const std::string first = dosErrorTag;
    // Set again because the first call may have replaced it with the key it found.
    signer = "alice@z.org";
    PgpEncryptFile(input, "", 1, err, signer, "wrong again", 0, 0);
    ASSERT_EQ(dosErrors.size(), 2u);
    EXPECT_FALSE(fs::exists(first));
    EXPECT_NE(St().pgp.DosErrorFile, first);
    EXPECT_TRUE(fs::exists(St().pgp.DosErrorFile));
  } else {
    // The library gives a second line with its reason, where the program's details are in the
    // error file.
    EXPECT_EQ(err, "T164\r\nT194");
  }
  // Even after a failure the signer has been turned into a key id or a bracketed address.
  EXPECT_EQ(signer.rfind("0x", 0) == 0 || signer == "<alice@z.org>", true) << signer;
}

TEST_P(PgpEncrypt, AlteredTimeStampIsTodayAtOneSecondPastMidnightGmt) {
  const auto now = std::chrono::system_clock::now();
  // The program's clock is set to the real time, so that today means the same day for the program
  // and for this test.
  fx.clock.Set(now);
  St().TimeZoneOffset = GetTimeZoneOffset();
  St().Cnf[CnfSec::Books][CnfBooks::HideStamp] = "1";
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  // The day is taken from local time and then read as GMT. At 23:30 local time on day D the result
  // is 00:00:01 GMT of day D, even where GMT has already reached the next day. Hours and minutes
  // stay zero from the initializer, and timegm is used because mktime would apply the time zone.
  std::tm day{};
  day.tm_year = local.tm_year;
  day.tm_mon = local.tm_mon;
  day.tm_mday = local.tm_mday;
  day.tm_sec = 1;
  const std::time_t expected = timegm(&day);

  std::string out =
      Encrypt(Plain("note.txt"), "", 1, "alice@z.org", test::PgpKeys::kAlicePass, false, false);
  ASSERT_FALSE(out.empty()) << err;
  auto r = Open(*keys.home, out);
  // The closing blank makes sure that the whole fingerprint was compared.
  EXPECT_NE(r.status.find("VALIDSIG " + keys.alice + " "), std::string::npos) << r.status;
  // The status line carries the signing time as seconds between blanks, so the number cannot match
  // as part of a longer one.
  EXPECT_NE(r.status.find(" " + std::to_string(expected) + " "), std::string::npos)
      << r.status << " expected " << expected;
  // The shift ended with the run; the program's clock reads the real time.
  EXPECT_FALSE(St().ClockShifted);
  EXPECT_EQ(PgpStampTime(), 0);
  EXPECT_DOUBLE_EQ(SafeNow(), DateFromTimePoint(now));
}

TEST_P(PgpEncrypt, AnInputNamedLikeTheOutputIsNeverDeleted) {
  // Replacing the extension would give note.asc again and overwrite the input, so the new
  // extension is added after the old one.
  std::string input = Plain("note.asc", "already armour-named\r\n");
  std::string out = Encrypt(input, "sesame", 0, "", "", false, false);
  ASSERT_FALSE(out.empty()) << err;
  EXPECT_EQ(out, input + ".asc");
  EXPECT_EQ(ReadFile(input), "already armour-named\r\n");
  EXPECT_EQ(Open(*keys.home, out, "sesame").out, "already armour-named\r\n");
}

TEST_P(PgpEncrypt, AnOldOutputIsReplacedAndNothingToDoGivesNoError) {
  std::string input = Plain("ABC.tmj");
  // Left over from an earlier run, as it were. The new output must take this name and not a
  // different one.
  fx.dir.Write("ABC.asc", "old");
  std::string out = Encrypt(input, "sesame", 0, "", "", false, false);
  ASSERT_EQ(out, (fx.dir.path() / "ABC.asc").string()) << err;
  EXPECT_NE(ReadFile(out), "old");
  // A missing input: no file, no message. Nothing to encrypt or sign: the same.
  EXPECT_EQ(Encrypt((fx.dir.path() / "missing.txt").string(), "sesame", 0, "", "", false, false),
            "");
  EXPECT_EQ(err, "");
  // An empty passphrase for conventional encryption is checked with the library alone.
  if (!Program()) {
    EXPECT_EQ(Encrypt(input, "  ", 0, "", "", false, false), "");
    EXPECT_EQ(err, "");
  }
  // No recipient and no signer leave nothing to do in mode 1. The file name stays empty and so
  // does err, so a caller has to look at the name to know that nothing was written.
  EXPECT_EQ(Encrypt(input, "  ", 1, "", "", false, false), "");
  EXPECT_EQ(err, "");
}

INSTANTIATE_TEST_SUITE_P(BackEnds, PgpEncrypt,
                         ::testing::Values(test::PgpBackEnd::Library, test::PgpBackEnd::Program),
                         [](const auto& info) { return test::BackEndName(info.param); });

TEST(PgpEncryptLine, ALineTooLongForTheHelperRunsNothing) {
  test::StateFixture fx;
  St().PData[PD::PgpBackEnd] = "0";
  St().PData[PD::WorkFolder] = fx.dir.path().string();
  St().LangText[LangId::CommandLineTooLong] = "T22";
  std::string input = fx.dir.Write("note.txt", "x").string();
  std::string recipients;
  // Each turn adds 11 characters, so the list comes to 220,000, and the length must be noticed
  // before anything is started.
  for (int i = 0; i < 20000; ++i) recipients += " 0xDEADBEEF";
  std::string err, signer;
  EXPECT_EQ(PgpEncryptFile(input, recipients, 1, err, signer, "", 0, 0), "");
  EXPECT_EQ(err, "T22");
  // The message comes back in err and is not shown in a dialog here.
  EXPECT_EQ(fx.ui.Count("MsgBox"), 0);
}

// The last extension is replaced, so msg.tar.gz keeps its .tar, and a name without one gets it
// added. When the input already ends in the wanted extension it is added again: x.pgp becomes
// x.pgp.pgp in binary but x.asc in armour.
TEST(PgpEncryptLine, OutputNamesFollowTheInput) {
  EXPECT_EQ(PgpOutputPath("/w/msg.txt", false), "/w/msg.asc");
  EXPECT_EQ(PgpOutputPath("/w/msg.tar.gz", false), "/w/msg.tar.asc");
  EXPECT_EQ(PgpOutputPath("/w/ABC", true), "/w/ABC.pgp");
  EXPECT_EQ(PgpOutputPath("/w/x.pgp", true), "/w/x.pgp.pgp");
  EXPECT_EQ(PgpOutputPath("/w/x.pgp", false), "/w/x.asc");
}

}  // namespace
}  // namespace zvl
