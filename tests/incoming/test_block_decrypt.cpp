// PGP blocks of received files decrypted through both back ends against a throwaway GnuPG home.
#include "incoming/block_decrypt.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "book/book_state.h"
#include "book/hop_preview_request.h"
#include "core/cnf_cells.h"
#include "core/scrambler.h"
#include "core/startup.h"
#include "incoming/decrypt_pass.h"
#include "incoming/message_sweeps.h"
#include "incoming_fixture.h"
#include "nym/nym_state.h"
#include "pgp/pgp_encrypt.h"
#include "pgp/pgp_ops_fixture.h"
#include "pgp/pgp_results.h"
#include "pgp/spgp.h"
#include "pgp/decrypt_queue.h"
#include "platform/files.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;
using test::CrLf;

constexpr char kInner[] = "Inner text.\r\n";

class BlockDecryptTest : public test::PgpOpsTest {
 protected:
  PgpBlockDecrypter pgp;
  DecryptPass pass;
  void SetUp() override {
    UseBackEnd(test::PgpBackEnd::Library);
    St().BinaryChars = MakeBinaryChars();
    fs::create_directories(fx.dir.path() / "Mail/Inbox");
    pass.MailFolder = (fx.dir.path() / "Mail").string();
    pass.InboxFolder = pass.MailFolder + "/Inbox";
    pass.Decrypter = &pgp;
  }
  // An armoured message gpg made in the user's home.
  std::string Gpg(const std::vector<std::string>& args, const std::string& input,
                  const std::string& passphrase = "") {
    std::vector<std::string> all = {"--pinentry-mode", "loopback", "--passphrase", passphrase,
                                    "--armor", "--trust-model", "always"};
    all.insert(all.end(), args.begin(), args.end());
    auto r = keys.home->Gpg(all, input);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    std::string crlf;
    for (char c : r.out) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return crlf;
  }
  std::string ToKey(const std::string& fpr, const std::string& text = kInner) {
    return Gpg({"-r", fpr, "--encrypt"}, text);
  }
  void StoreKeyPass(int row, const std::string& uid, const std::string& plain) {
    St().KeyPass[row][KeyPassCol::UserId] = uid;
    St().KeyPass[row][KeyPassCol::Passphrase] = ScrambleToStored(plain, ConfigScrambleKey()).substr(3);
  }
  void AddReplyBlock(const std::vector<std::string>& passphrases, double lastUsed) {
    ReplyBlockEntry e;
    e.Tag = "tag" + std::to_string(pass.Table.Entries.size());
    e.Passphrases = passphrases;
    e.LastUsed = lastUsed;
    pass.Table.Entries.push_back(e);
  }
  // Runs the sweeps over a received file; the final text.
  std::string Run(const std::string& text, DecryptFileState* out = nullptr) {
    DecryptFileState file;
    file.QueuedFile = fx.dir.Write("in.ML0", text).string();
    EXPECT_EQ(ProcessQueuedFile(pass, file), SweepsResult::Done);
    const std::string result = test::FileText(file.CurrentFile);
    if (out) *out = file;
    return result;
  }
  static std::string Received(const std::string& block) {
    return CrLf({"From: remailer@x.org", "Subject: reply", ""}) + block;
  }
  static std::string Description(const std::string& fpr, const std::string& uid) {
    return test::GnupgHome::KeyIdOf(fpr) + "   \"" + uid + "\"";
  }
};

TEST_F(BlockDecryptTest, UnsignedPublicKeyBlockGoesInlineWithItsKeyLine) {
  StoreKeyPass(0, Description(keys.alice, "Alice <alice@z.org>"), test::PgpKeys::kAlicePass);
  DecryptFileState file;
  const std::string out = Run(Received(ToKey(keys.alice)), &file);
  const std::string expected =
      CrLf({"From: remailer@x.org", "Subject: reply", "", "=====BEGIN UNSIGNED PGP MESSAGE=====",
            "Key: " + Description(keys.alice, "Alice <alice@z.org>"), ""}) +
      kInner + CrLf({"=====END PGP MESSAGE====="});
  EXPECT_EQ(out.substr(out.find("\r\n") + 2), expected);
  EXPECT_EQ(file.PublicKeyCount, 1);
  EXPECT_EQ(pass.BlocksDecrypted, 1);
  EXPECT_EQ(EfficiencyText(pass), "   Efficiency: 100%");
  EXPECT_EQ(ListMatching(work, "*"), std::vector<fs::path>{file.CurrentFile})
      << "the block's temporary files are left";
}

struct KeyOrderCase {
  const char* name;
  std::vector<std::string> rowPassphrases;  // rows 0 and 1 other keys', row 2 the recipient's
  bool recipientRowNamed;                   // row 2 holds the recipient's key id
  bool prompt;                              // "Prompt for unknown private-key passphrases"
  std::string typed;
  int asked;
  int attempts;
  std::string keyUsed;  // "" : none shown
  std::string error;    // "" : opened
};
void PrintTo(const KeyOrderCase& c, std::ostream* os) { *os << c.name; }

class KeyOrder : public BlockDecryptTest, public ::testing::WithParamInterface<KeyOrderCase> {};

TEST_P(KeyOrder, RecipientsRowFirstThenTheOtherRowsThenEmptyThenAskedOnce) {
  const auto& c = GetParam();
  const std::string alice = Description(keys.alice, "Alice <alice@z.org>");
  const std::string uids[] = {"Other <o@x.org>", "Second <s@x.org>",
                              c.recipientRowNamed ? alice : "Third <t@x.org>"};
  for (int r = 0; r < 3; ++r) StoreKeyPass(r, uids[r], c.rowPassphrases[static_cast<std::size_t>(r)]);
  St().Cnf[CnfSec::Retrieval][CnfRetrieval::PromptUnknownPassphrase] = c.prompt ? "1" : "0";
  fx.ui.passphraseAnswers = {c.typed};
  std::vector<std::string> previews;
  pass.DiagnosticMode = true;
  St().book.ShowHopPreview = [&](const HopPreviewRequest& r) {
    previews.push_back(r.headerText);
    return 0;
  };
  const std::string block = ToKey(keys.alice);
  const std::string out = Run(Received(block));
  EXPECT_EQ(fx.ui.Count("AskPassphrase"), c.asked);
  ASSERT_FALSE(previews.empty());
  EXPECT_NE(previews[0].find("PGP message decoded [" + std::to_string(c.attempts) + " attempts]"),
            std::string::npos)
      << previews[0];
  EXPECT_EQ(previews[0].find("Decryption Key Used: " + c.keyUsed) != std::string::npos,
            !c.keyUsed.empty())
      << previews[0];
  if (c.error.empty())
    EXPECT_NE(out.find(kInner), std::string::npos) << out;
  else
    EXPECT_NE(out.find("!Decrypt Error!  " + c.error + "\r\n" + block), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, KeyOrder,
    ::testing::Values(
        KeyOrderCase{"recipients_row_opens_at_once", {"x", "y", "correct horse"}, true, false, "",
                     0, 1, "0x", ""},
        KeyOrderCase{"a_wrong_stored_passphrase_fails_then_row_0_follows",
                     {"correct horse", "y", "wrong"}, true, false, "", 0, 2, "Other <o@x.org>", ""},
        KeyOrderCase{"every_row_and_the_empty_one_fail", {"x", "y", "wrong"}, true, false, "", 0, 4,
                     "", "Private key decryption failed"},
        KeyOrderCase{"a_recipients_row_that_failed_leaves_no_question", {"x", "y", "wrong"}, true,
                     true, "correct horse", 0, 4, "", "Private key decryption failed"},
        KeyOrderCase{"no_row_names_the_key_asked_once", {"x", "y", "z"}, false, true,
                     "correct horse", 1, 5, "", ""},
        KeyOrderCase{"asked_once_then_given_up", {"x", "y", "z"}, false, true, "bad", 1, 5, "",
                     "Private key decryption failed"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BlockDecryptTest, KeyWithoutPassphraseOpensWithTheEmptyOne) {
  const std::string out = Run(Received(ToKey(keys.nopass)));
  EXPECT_NE(out.find("=====BEGIN UNSIGNED PGP MESSAGE=====\r\nKey: " +
                     Description(keys.nopass, "Nopass <nopass@z.org>") + "\r\n\r\n" + kInner),
            std::string::npos)
      << out;
}

}  // namespace
}  // namespace zvl
