// The PGP library layer against a real GnuPG home; every result is checked with gpg itself.
#include "pgp/spgp.h"

#include <gpgme.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/program_clock.h"
#include "core/state.h"
#include "pgp/pgp_results.h"
#include "test_spgp_keys.h"

namespace zvl {
namespace {

using test::GnupgHome;
using test::Keys;
using test::ReadFile;

// Reads up to the first zero byte. The buffers are often filled with 'x' beforehand, so a missing
// or misplaced end would show as stray characters in the text.
std::string Buffer(std::vector<char>& b) { return std::string(b.data()); }

// The tests call the layer's C-style functions, which report through a return code and a caller's
// text buffer, and compare the outcome with a separate run of gpg. The helpers below fill in the
// long argument lists, and the program's own parsers read the buffers, so the text format is
// tested from both sides.
class Spgp : public ::testing::Test {
 protected:
  // A reference only: the fixture does not undo what a test does to these rings. A test that adds
  // a key has to take it away again, since the listing test counts on exactly six.
  test::PgpKeys& keys = Keys();
  test::StateFixture state;
  std::string Id(const std::string& fpr) { return GnupgHome::KeyIdOf(fpr); }
  std::string Plain() { return state.dir.Write("msg.txt", "Meet at noon.\r\n").string(); }
  std::string Out(const std::string& name) { return (state.dir / name).string(); }
  // The parameters the tests never vary are fixed here. The one armor flag fills two neighbouring
  // arguments, and the last argument is always empty.
  std::int32_t Encode(const std::string& in, const std::string& out, int encrypt, int sign,
                      int conventional, int armor, int clear, const std::string& recipients,
                      const std::string& signer, const std::string& signPass,
                      const std::string& convPass) {
    return spgpencodefile(in.c_str(), out.c_str(), encrypt, sign, 1, conventional, 1, armor, armor,
                          clear, recipients.c_str(), signer.c_str(), signPass.c_str(),
                          convPass.c_str(), "");
  }
  std::int32_t Decode(const std::string& in, const std::string& out, const std::string& pass,
                      std::string& result) {
    // Filled with 'x' and copied out after a failure too, so a test can check that a failed call
    // leaves an empty result and not old text.
    std::vector<char> buf(256, 'x');
    std::int32_t r = spgpdecodefile(in.c_str(), out.c_str(), pass.c_str(), buf.data(), 256);
    result = Buffer(buf);
    return r;
  }
};

TEST_F(Spgp, KeyRingListingHasOneLinePerKeyWithPrivateFlag) {
  std::vector<char> buf(32000, 'x');
  ASSERT_EQ(spgpkeyringid(buf.data(), 32000), 0);
  std::string text = Buffer(buf);
  // The parser takes the number of lines as well as the text and stores the keys in the program
  // state, where the checks below read them.
  ParseKeyList(text, CountLines(text));
  auto& pgp = St().pgp;
  // Six keys: alice, nopass, remailer, revoked, expired and disabled. The listing leaves out no
  // key for being unusable.
  ASSERT_EQ(pgp.KeyListCount, 6);
  // Returns null when the key is not listed, which is why each first use is an ASSERT: going on
  // would read through the null pointer.
  auto find = [&](const std::string& fpr) -> const KeyInfo* {
    for (int i = 0; i < pgp.KeyListCount; ++i)
      if (pgp.KeyList[i].KeyId == Id(fpr)) return &pgp.KeyList[i];
    return nullptr;
  };
  ASSERT_NE(find(keys.alice), nullptr);
  EXPECT_TRUE(find(keys.alice)->IsPrivate);
  EXPECT_EQ(find(keys.alice)->UserId, "Alice <alice@z.org>");
  ASSERT_NE(find(keys.remailer), nullptr);
  EXPECT_FALSE(find(keys.remailer)->IsPrivate);
  EXPECT_EQ(find(keys.remailer)->UserId, "Remailer <remailer@x.org>");
  EXPECT_EQ(Id(keys.alice).substr(0, 2), "0x");
}

TEST_F(Spgp, KeyRingListingLeavesOutLinesThatDoNotFit) {
  // Room for one complete line but not for two. The call still returns 0, and the text ends with a
  // line end and not in the middle of a key.
  std::vector<char> buf(60, 'x');
  ASSERT_EQ(spgpkeyringid(buf.data(), 60), 0);
  std::string text = Buffer(buf);
  EXPECT_EQ(CountLines(text), 1);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

TEST_F(Spgp, KeyPropertiesOfOwnAndForeignKeys) {
  std::vector<char> buf(2048);
  ASSERT_EQ(spgpkeyprops(Id(keys.alice).c_str(), buf.data(), 2048), 0);
  KeyInfo a = ParseKeyProperties(Buffer(buf));
  EXPECT_TRUE(a.IsPrivate);
  EXPECT_EQ(a.KeyId, Id(keys.alice));
  EXPECT_EQ(a.UserId, "Alice <alice@z.org>");
  EXPECT_EQ(a.Bits, "255");
  EXPECT_EQ(a.Created, "2020-01-01");
  EXPECT_EQ(a.SpareText, "");
  // The fingerprint is shown in groups; the blanks are taken out before it is compared with gpg's
  // unbroken form.
  std::string fp = a.Fingerprint;
  fp.erase(std::remove(fp.begin(), fp.end(), ' '), fp.end());
  EXPECT_EQ(fp, keys.alice);
  EXPECT_EQ(a.Algorithm, "DSA");  // ed25519: the non-RSA family
  EXPECT_EQ(a.Trust, "Ultimate");
  EXPECT_EQ(a.Validity, "Complete");

  // The key of somebody else, which nobody has certified: trust and validity are both "Unknown",
  // unlike those of the user's own key above.
  ASSERT_EQ(spgpkeyprops(Id(keys.remailer).c_str(), buf.data(), 2048), 0);
  KeyInfo r = ParseKeyProperties(Buffer(buf));
  EXPECT_FALSE(r.IsPrivate);
  EXPECT_EQ(r.Trust, "Unknown");
  EXPECT_EQ(r.Validity, "Unknown");

  struct Row {
    std::string fpr, state;
  } rows[] = {{keys.revoked, "revoked"}, {keys.expired, "expired"}, {keys.disabled, "disabled"}};
  // The reason a key cannot be used arrives in SpareText, which is empty for a good key, and the
  // validity is "Invalid" for all three reasons.
  for (const auto& row : rows) {
    ASSERT_EQ(spgpkeyprops(Id(row.fpr).c_str(), buf.data(), 2048), 0) << row.state;
    KeyInfo k = ParseKeyProperties(Buffer(buf));
    EXPECT_EQ(k.SpareText, row.state);
    EXPECT_EQ(k.Validity, "Invalid") << row.state;
  }
  EXPECT_EQ(spgpkeyprops("0x00000000", buf.data(), 2048), kSpgpKeyNotFound);
}

TEST_F(Spgp, KeyIsOnRingOnlyForUsableKeysAndExactAddresses) {
  EXPECT_EQ(spgpkeyisonring(Id(keys.remailer).c_str()), 0);
  // An address in angle brackets must match the whole address of a key, in any case of letters.
  EXPECT_EQ(spgpkeyisonring("<remailer@x.org>"), 0);
  EXPECT_EQ(spgpkeyisonring("<REMAILER@X.ORG>"), 0);
  EXPECT_NE(spgpkeyisonring("<mailer@x.org>"), 0);
  EXPECT_NE(spgpkeyisonring("<old@x.org>"), 0);
  // Bob's key is on the ring but expired, so the answer is no: the question is whether a key can
  // be used, not whether it exists.
  EXPECT_NE(spgpkeyisonring("<bob@y.org>"), 0);
  EXPECT_NE(spgpkeyisonring("<dis@x.org>"), 0);
}

TEST_F(Spgp, ExportedPublicKeyImportsIntoAnotherHome) {
  std::vector<char> buf(16384);
  ASSERT_EQ(spgpkeyexport("<alice@z.org>", buf.data(), 16384, 0, 1), 0);
  std::string block = Buffer(buf);
  EXPECT_EQ(block.rfind("-----BEGIN PGP PUBLIC KEY BLOCK-----\r\n", 0), 0u);
  // Alice's private key is on this ring, so it matters that only the public half is exported.
  EXPECT_EQ(block.find("PRIVATE KEY"), std::string::npos);
  GnupgHome third;
  auto imp = third.Gpg({"--import"}, block, true);
  EXPECT_NE(imp.status.find("IMPORT_OK 1 " + keys.alice), std::string::npos) << imp.err;
  // gpg ends with status 2 when it finds no such key, which shows that no private key came across.
  EXPECT_EQ(third.Gpg({"--list-secret-keys", keys.alice}).exitStatus, 2);
  keys.home->Activate();
  // A block that does not fit is not cut short: the call returns an error code and leaves an empty
  // text.
  std::vector<char> small(100);
  EXPECT_EQ(spgpkeyexport(Id(keys.alice).c_str(), small.data(), 100, 0, 1), kSpgpBufferTooSmall);
  EXPECT_EQ(std::string(small.data()), "");
}

TEST_F(Spgp, ImportThenRemoveAForeignKey) {
  GnupgHome elsewhere;
  std::string carol = elsewhere.MakeKey("Carol <carol@w.org>");
  auto file = state.dir.Write("carol.asc", elsewhere.Gpg({"--armor", "--export", carol}).out);
  keys.home->Activate();
  std::vector<char> buf(16384);
  ASSERT_EQ(spgpkeyimportfile(file.string().c_str(), buf.data(), 16384), 0);
  // On success the buffer names the imported key, so the caller can tell the user what was added.
  EXPECT_NE(Buffer(buf).find(Id(carol)), std::string::npos);
  EXPECT_EQ(keys.home->Gpg({"--list-keys", carol}).exitStatus, 0);

  // This also puts the ring back as the other tests expect it.
  ASSERT_EQ(spgpkeyremove(Id(carol).c_str()), 0);
  EXPECT_EQ(keys.home->Gpg({"--list-keys", carol}).exitStatus, 2);
  EXPECT_EQ(spgpkeyremove(Id(carol).c_str()), kSpgpKeyNotFound);

  // A readable file without a key and a missing file give different codes: the first is the
  // layer's own kSpgpKeyNotFound, the second is gpg's error number with a minus sign.
  auto empty = state.dir.Write("nokeys.txt", "just text\r\n");
  EXPECT_EQ(spgpkeyimportfile(empty.string().c_str(), buf.data(), 16384), kSpgpKeyNotFound);
  EXPECT_EQ(spgpkeyimportfile((state.dir / "missing.asc").string().c_str(), buf.data(), 16384),
            -static_cast<std::int32_t>(GPG_ERR_ENOENT));
}

TEST_F(Spgp, RemoveRefusesAKeyWithItsPrivateHalf) {
  EXPECT_EQ(spgpkeyremove(Id(keys.alice).c_str()), kSpgpPrivateKeyPresent);
  // The refusal is checked on the ring itself: the private key is still there afterwards.
  EXPECT_EQ(keys.home->Gpg({"--list-secret-keys", keys.alice}).exitStatus, 0);
  std::vector<char> msg(256);
  spgpgeterrorstring(kSpgpPrivateKeyPresent, msg.data(), 256);
  EXPECT_NE(std::string(msg.data()).find("private"), std::string::npos);
}

TEST_F(Spgp, EncryptToAForeignKeyThatNobodyCertified) {
  auto out = Out("msg.asc");
  ASSERT_EQ(Encode(Plain(), out, 1, 0, 0, 1, 0, Id(keys.remailer), "", "", ""), 0);
  std::string armour = ReadFile(out);
  EXPECT_EQ(armour.rfind("-----BEGIN PGP MESSAGE-----", 0), 0u);
  // The remote home holds the private half of the remailer's key, so only there can the message be
  // opened.
  auto dec = keys.remote->Gpg({"--decrypt"}, armour);
  EXPECT_EQ(dec.out, "Meet at noon.\r\n") << dec.err;
  // Only the recipient's key: never the user's own "encrypt-to" keys.
  auto packets = keys.home->Gpg({"--list-packets"}, armour);
  std::size_t esk = 0;
  // Each public-key packet stands for one recipient. The search goes on one character behind the
  // last hit, so every packet is counted once.
  for (std::size_t p = packets.out.find(":pubkey enc packet:"); p != std::string::npos;
       p = packets.out.find(":pubkey enc packet:", p + 1))
    ++esk;
  EXPECT_EQ(esk, 1u);
}

TEST_F(Spgp, RecipientsByAddressAndSeveralByComma) {
  auto out = Out("msg.pgp");
  ASSERT_EQ(Encode(Plain(), out, 1, 0, 0, 0, 0, "<remailer@x.org>," + Id(keys.nopass), "", "", ""),
            0);
  std::string binary = ReadFile(out);
  // The first byte of a binary OpenPGP message has its top bit set, while armour begins with '-',
  // which is 0x2D and has not.
  EXPECT_TRUE(static_cast<unsigned char>(binary[0]) & 0x80);
  // Each home holds the private key of one recipient only, so the two decryptions prove that both
  // entries of the comma list were used.
  EXPECT_EQ(keys.remote->Gpg({"--decrypt"}, binary).out, "Meet at noon.\r\n");
  EXPECT_EQ(keys.home->Gpg({"--decrypt"}, binary).out, "Meet at noon.\r\n");
}

TEST_F(Spgp, UnusableOrUnknownRecipientsLeaveNoOutput) {
  // The table pairs each kind of bad recipient with its code. Keys that are found but cannot be
  // used share one gpg error, while a text such as "z.org", which fits both Alice and Nopass, is
  // refused as ambiguous instead of taking the first match.
  struct Row {
    const char* name;
    std::string recipients;
    std::int32_t code;
  } rows[] = {
      {"revoked", Id(keys.revoked), -static_cast<std::int32_t>(GPG_ERR_UNUSABLE_PUBKEY)},
      {"expired", "<bob@y.org>", -static_cast<std::int32_t>(GPG_ERR_UNUSABLE_PUBKEY)},
      {"disabled", "<dis@x.org>", -static_cast<std::int32_t>(GPG_ERR_UNUSABLE_PUBKEY)},
      {"address only contained in another", "<mailer@x.org>", kSpgpKeyNotFound},
      {"part of several user ids", "z.org", kSpgpAmbiguousKey},
  };
  for (const auto& row : rows) {
    auto out = Out("msg.asc");
    // The output file exists beforehand, so the test sees whether a failed run empties, replaces
    // or deletes it.
    state.dir.Write("msg.asc", "old");
    EXPECT_EQ(Encode(Plain(), out, 1, 0, 0, 1, 0, row.recipients, "", "", ""), row.code)
        << row.name;
    EXPECT_EQ(ReadFile(out), "old") << row.name << ": a failed run keeps the file it found";
  }
}

TEST_F(Spgp, EncryptAndSignThenDecryptAndVerify) {
  auto out = Out("msg.asc");
  ASSERT_EQ(Encode(Plain(), out, 1, 1, 0, 1, 0, Id(keys.alice), Id(keys.alice),
                   test::PgpKeys::kAlicePass, ""),
            0);
  // gpg opens the message first, so an error in the layer's own decoding cannot hide one in its
  // encoding.
  auto check = keys.home->Gpg(
      {"--pinentry-mode", "loopback", "--passphrase", test::PgpKeys::kAlicePass, "--decrypt"},
      ReadFile(out), true);
  EXPECT_NE(check.status.find("GOODSIG"), std::string::npos);
  EXPECT_EQ(check.out, "Meet at noon.\r\n");

  std::string result;
  auto plain = Out("plain.txt");
  ASSERT_EQ(Decode(out, plain, test::PgpKeys::kAlicePass, result), 0);
  EXPECT_EQ(ReadFile(plain), "Meet at noon.\r\n");
  SignatureInfo sig = ParseSignatureResult(result);
  EXPECT_EQ(sig.Status, "SIGNED_GOOD");
  EXPECT_EQ(sig.Signer, "Alice <alice@z.org>");
  // SignerDetail carries the key id in the same "0x" form as the ring listing, so the two can be
  // compared directly.
  EXPECT_EQ(sig.SignerDetail, Id(keys.alice));
  EXPECT_TRUE(sig.Valid);
  EXPECT_EQ(sig.Validity, "Complete");
  EXPECT_FALSE(sig.KeyRevoked || sig.KeyExpired || sig.KeyDisabled);
  // The moment of signing differs with each run, so only the length of the date is compared, 23
  // characters.
  EXPECT_EQ(sig.SignatureDate.size(), std::string("2026-12-16 22:07:13 GMT").size());
}

TEST_F(Spgp, DecryptingAnUnsignedMessageGivesStatusNotSigned) {
  auto out = Out("msg.asc");
  ASSERT_EQ(Encode(Plain(), out, 1, 0, 0, 1, 0, Id(keys.nopass), "", "", ""), 0);
  std::string result;
  ASSERT_EQ(Decode(out, Out("plain.txt"), "", result), 0);
  // A message without a signature gives the single character "1", which the parser turns into
  // SIGNED_NOT.
  EXPECT_EQ(result, "1");
  EXPECT_EQ(ParseSignatureResult(result).Status, "SIGNED_NOT");
}

// The agent caches a passphrase once it was right; a wrong one must still fail afterwards.
TEST_F(Spgp, WrongPassphraseFailsEvenRightAfterTheRightOne) {
  auto enc = Out("msg.asc");
  ASSERT_EQ(Encode(Plain(), enc, 1, 0, 0, 1, 0, Id(keys.alice), "", "", ""), 0);
  std::string result;
  auto plain = Out("plain.txt");
  // The right passphrase comes first on purpose: from now on the agent could answer for the key by
  // itself.
  ASSERT_EQ(Decode(enc, plain, test::PgpKeys::kAlicePass, result), 0);
  // Removed so that a file found after the failed run could only have come from that run.
  std::filesystem::remove(plain);
  EXPECT_EQ(Decode(enc, plain, "wrong", result), kSpgpBadPassphrase);
  EXPECT_FALSE(std::filesystem::exists(plain));
  EXPECT_EQ(result, "");
  // An empty passphrase counts as a wrong one and must not be answered from the agent's cache
  // either.
  EXPECT_EQ(Decode(enc, plain, "", result), kSpgpBadPassphrase);
  // The failures in between must not spoil the key: the right passphrase works again.
  ASSERT_EQ(Decode(enc, plain, test::PgpKeys::kAlicePass, result), 0);

  auto signedOut = Out("signed.asc");
  ASSERT_EQ(
      Encode(Plain(), signedOut, 0, 1, 0, 1, 1, "", Id(keys.alice), test::PgpKeys::kAlicePass, ""),
      0);
  // Signing goes through the same rule, and the target is the good file made just before, which
  // must survive.
  EXPECT_EQ(Encode(Plain(), signedOut, 0, 1, 0, 1, 1, "", Id(keys.alice), "wrong", ""),
            kSpgpBadPassphrase);
  EXPECT_NE(ReadFile(signedOut).find("BEGIN PGP"), std::string::npos)
      << "the earlier signed output stays as it was";
}

TEST_F(Spgp, ClearSignedTextVerifiesWithGpgAndDecodes) {
  auto out = Out("msg.asc");
  ASSERT_EQ(Encode(Plain(), out, 0, 1, 0, 1, 1, "", "<nopass@z.org>", "", ""), 0);
  std::string text = ReadFile(out);
  // Clear signing keeps the message readable between the armour lines, so the sentence itself can
  // be searched for in the file.
  EXPECT_EQ(text.rfind("-----BEGIN PGP SIGNED MESSAGE-----", 0), 0u);
  EXPECT_NE(text.find("Meet at noon."), std::string::npos);
  auto verify = keys.home->Gpg({"--verify"}, text, true);
  EXPECT_NE(verify.status.find("GOODSIG"), std::string::npos) << verify.err;

  std::string result;
  auto plain = Out("plain.txt");
  // The passphrase argument is the word "NULL"; no passphrase is needed to check a signature, and
  // the call succeeds with it.
  ASSERT_EQ(Decode(out, plain, "NULL", result), 0);
  EXPECT_NE(ReadFile(plain).find("Meet at noon."), std::string::npos);
  EXPECT_EQ(ParseSignatureResult(result).Status, "SIGNED_GOOD");

  // The same with the clear-sign flag off: an armoured signed message.
  ASSERT_EQ(Encode(Plain(), out, 0, 1, 0, 1, 0, "", "<nopass@z.org>", "", ""), 0);
  EXPECT_EQ(ReadFile(out).rfind("-----BEGIN PGP MESSAGE-----", 0), 0u);
  ASSERT_EQ(Decode(out, plain, "NULL", result), 0);
  // The armoured form gives the text back byte for byte, line end included, so it is compared
  // whole; the clear-signed one is only searched for the sentence.
  EXPECT_EQ(ReadFile(plain), "Meet at noon.\r\n");
  EXPECT_EQ(ParseSignatureResult(result).Signer, "Nopass <nopass@z.org>");
}

TEST_F(Spgp, ConventionalEncryptionRoundTrip) {
  auto out = Out("msg.asc");
  // No recipient and no signer: the passphrase in the last argument is all that protects the
  // message.
  ASSERT_EQ(Encode(Plain(), out, 0, 0, 1, 1, 0, "", "", "", "hop secret"), 0);
  auto check = keys.home->Gpg(
      {"--pinentry-mode", "loopback", "--passphrase", "hop secret", "--decrypt"}, ReadFile(out));
  EXPECT_EQ(check.out, "Meet at noon.\r\n");
  std::string result;
  auto plain = Out("plain.txt");
  ASSERT_EQ(Decode(out, plain, "hop secret", result), 0);
  EXPECT_EQ(ReadFile(plain), "Meet at noon.\r\n");
  // Only failure is asked for here, not a particular code, unlike for the empty passphrase at the
  // end.
  EXPECT_NE(Decode(out, plain, "other secret", result), 0);
  EXPECT_EQ(ReadFile(plain), "Meet at noon.\r\n") << "the earlier output stays as it was";
  // Encrypting with an empty passphrase is refused, so no message is made that would open with no
  // secret.
  EXPECT_EQ(Encode(Plain(), out, 0, 0, 1, 1, 0, "", "", "", ""), kSpgpBadPassphrase);
}

TEST_F(Spgp, SignatureCarriesTheRecordedSigningMoment) {
  // 2024-05-06 15:30:00 GMT, the program's zone GMT: the moment is 2024-05-06 00:00:01 GMT.
  state.clock.Set(std::chrono::system_clock::from_time_t(1715009400));
  St().TimeZoneOffset = 0;
  ShiftClockForPgpStamp(true);
  std::time_t stamp = PgpStampTime();
  // 1715009400 less the 55800 seconds since midnight is 1714953600; one second more gives the
  // recorded moment.
  ASSERT_EQ(stamp, 1714953601);
  auto out = Out("msg.asc");
  std::int32_t r = Encode(Plain(), out, 1, 1, 0, 1, 0, Id(keys.remailer), Id(keys.alice),
                          test::PgpKeys::kAlicePass, "");
  EXPECT_EQ(r, 0);
  // A wrong passphrase fails on this road too, and leaves nothing.
  auto bad = Out("bad.asc");
  EXPECT_EQ(Encode(Plain(), bad, 0, 1, 0, 1, 1, "", Id(keys.alice), "wrong", ""),
            kSpgpBadPassphrase);
  EXPECT_FALSE(std::filesystem::exists(bad));
  // The shift is taken back before gpg checks the message, so it covers only the signing.
  ShiftClockForPgpStamp(false);
  // The message opens without Alice's key, since decryption needs only the remailer's private key.
  auto check = keys.remote->Gpg({"--decrypt"}, ReadFile(out), true);
  EXPECT_EQ(check.out, "Meet at noon.\r\n");
  // The remote home needs Alice's public key to check the signature and show its time.
  keys.home->GivePublicKeyTo(keys.alice, *keys.remote);
  check = keys.remote->Gpg({"--decrypt"}, ReadFile(out), true);
  // The blank behind the number makes sure that the time stamp matches as a whole and not as the
  // beginning of a longer one.
  EXPECT_NE(check.status.find("VALIDSIG " + keys.alice + " 2024-05-06 1714953601 "),
            std::string::npos)
      << check.status;
  keys.home->Activate();
}

TEST_F(Spgp, AnalysisTellsHowAFileIsEncrypted) {
  auto toAlice = Out("a.asc"), toRemailer = Out("r.asc"), conv = Out("c.asc"), clear = Out("s.asc");
  // Addressed to a foreign key and to an own one, in that order, to show that the analysis looks
  // past the first recipient.
  ASSERT_EQ(
      Encode(Plain(), toAlice, 1, 0, 0, 1, 0, Id(keys.remailer) + "," + Id(keys.alice), "", "", ""),
      0);
  ASSERT_EQ(Encode(Plain(), toRemailer, 1, 0, 0, 1, 0, Id(keys.remailer), "", "", ""), 0);
  // Made without armour despite its file name, so the analysis has to recognise binary input too.
  ASSERT_EQ(Encode(Plain(), conv, 0, 0, 1, 0, 0, "", "", "", "pw"), 0);
  ASSERT_EQ(Encode(Plain(), clear, 0, 1, 0, 1, 1, "", Id(keys.nopass), "", ""), 0);

  std::vector<char> buf(8192);
  ASSERT_EQ(spgpanalyzefileex(toAlice.c_str(), buf.data(), 8192), 0);
  std::string text = Buffer(buf);
  // Both recipients are counted, but only Alice's id is listed: hers is the one with a private key
  // on this ring.
  EXPECT_EQ(text, "Unknown keys: 0\r\nRecipients: 2\r\n" + Id(keys.alice) + "\r\n");
  EXPECT_EQ(text.substr(13, 2), " 0");  // the reader takes the count from the 14th character
  // The return code carries the kind of file: 0 for one that can be opened here, 6 for one
  // encrypted only to others, 5 for a passphrase alone, 4 for signed text and 2 for no PGP data.
  EXPECT_EQ(spgpanalyzefileex(toRemailer.c_str(), buf.data(), 8192), 6);
  EXPECT_EQ(spgpanalyzefileex(conv.c_str(), buf.data(), 8192), 5);
  EXPECT_EQ(spgpanalyzefileex(clear.c_str(), buf.data(), 8192), 4);
  auto junk = state.dir.Write("junk.txt", "not pgp at all\r\n");
  EXPECT_EQ(spgpanalyzefileex(junk.string().c_str(), buf.data(), 8192), 2);
}

TEST_F(Spgp, ErrorStringsForTheLayersCodes) {
  std::vector<char> buf(256);
  // The rows mix the layer's own constants with a negated gpg error number, since the callers pass
  // either kind to the same function.
  struct Row {
    std::int32_t code;
    const char* text;
  } rows[] = {{kSpgpBadPassphrase, "Bad passphrase"},
              {kSpgpKeyNotFound, "Key not found"},
              {-static_cast<std::int32_t>(GPG_ERR_UNUSABLE_PUBKEY), "Unusable public key"}};
  for (const auto& row : rows) {
    ASSERT_EQ(spgpgeterrorstring(row.code, buf.data(), 256), 0);
    EXPECT_EQ(std::string(buf.data()), row.text);
  }
}

}  // namespace
}  // namespace zvl

namespace zvl {
namespace {

// An armoured message that is neither encrypted nor signed (literal data alone) unwraps.
TEST_F(Spgp, UnencryptedUnsignedMessageUnwraps) {
  // gpg only wraps the text in a literal packet here, so there is no key or signature to work
  // with.
  auto stored = keys.home->Gpg({"--armor", "--store"}, "Plain words.\r\n");
  auto in = state.dir.Write("lit.asc", stored.out);
  std::string result;
  auto plain = Out("plain.txt");
  ASSERT_EQ(Decode(in.string(), plain, "NULL", result), 0);
  EXPECT_EQ(ReadFile(plain), "Plain words.\r\n");
  // The same answer as for an encrypted message without a signature: the result speaks only of the
  // signature.
  EXPECT_EQ(result, "1");
}

}  // namespace
}  // namespace zvl
