// PGP blocks of received files decrypted through both back ends against a throwaway GnuPG home.
#include "incoming/block_decrypt.h"

#include <gtest/gtest.h>
#include <unistd.h>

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
#include "pgp/decrypt_queue.h"
#include "pgp/pgp_encrypt.h"
#include "pgp/pgp_ops_fixture.h"
#include "pgp/pgp_results.h"
#include "pgp/spgp.h"
#include "platform/files.h"
#include "support/fake_hop_preview_window.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;
using test::CrLf;

constexpr char kInner[] = "Inner text.\r\n";

// Each test builds a received file around a block that gpg makes in the throwaway home, runs it
// through ProcessQueuedFile and compares the file that comes out. Stored passphrases and reply
// blocks have to be in place before Run; the pass keeps its counts and its reply block table for
// the whole test.
class BlockDecryptTest : public test::PgpOpsTest {
 public:
  PgpBlockDecrypter pgp;
  DecryptPass pass;
  void SetUp() override {
    UseBackEnd(test::PgpBackEnd::Library);
    St().BinaryChars = MakeBinaryChars();
    fs::create_directories(fx.dir.path() / "Mail/Inbox");
    pass.MailFolder = (fx.dir.path() / "Mail").string();
    pass.InboxFolder = pass.MailFolder + "/Inbox";
    // The pass holds a pointer, so a decrypter put here must live until the last Run.
    pass.Decrypter = &pgp;
  }
  // An armoured message gpg made in the user's home.
  std::string Gpg(const std::vector<std::string>& args, const std::string& input,
                  const std::string& passphrase = "") {
    // Loopback pinentry makes gpg take the passphrase from its arguments instead of opening a
    // dialog, and the trust model lets it encrypt to test keys nobody has certified.
    std::vector<std::string> all = {"--pinentry-mode", "loopback",      "--passphrase", passphrase,
                                    "--armor",         "--trust-model", "always"};
    all.insert(all.end(), args.begin(), args.end());
    auto r = keys.home->Gpg(all, input);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    std::string crlf;
    // Received files end lines with CR LF, while gpg ends its armour lines with LF, so each LF
    // becomes two characters here.
    for (char c : r.out) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return crlf;
  }
  std::string ToKey(const std::string& fpr, const std::string& text = kInner) {
    return Gpg({"-r", fpr, "--encrypt"}, text);
  }
  // The user id ties a row to a key: with the recipient's key id in it the row is tried first,
  // otherwise it is tried in its turn.
  void StoreKeyPass(int row, const std::string& uid, const std::string& plain) {
    St().KeyPass[row][KeyPassCol::UserId] = uid;
    St().KeyPass[row][KeyPassCol::Passphrase] =
        ScrambleToStored(plain, ConfigScrambleKey()).substr(3);
  }
  // Diagnostic mode on: the header of every preview the pass shows goes to `previews`.
  std::vector<std::string> previews;
  test::FakeHopPreviewWindow previewWindow{[this](const HopPreviewRequest& r) {
    previews.push_back(r.headerText);
    return 0;
  }};
  void KeepPreviews() {
    pass.DiagnosticMode = true;
    St().book.hopPreview = &previewWindow;
  }
  // Tags are numbered by position, so the first entry is tag0. A larger lastUsed puts a block
  // earlier in the order of attempts, whatever its position in the table.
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
    // Any other result fails the test, yet the text is still read and returned. It comes from
    // CurrentFile, not from the file that was queued.
    EXPECT_EQ(ProcessQueuedFile(pass, file), SweepsResult::Done);
    const std::string result = test::FileText(file.CurrentFile);
    if (out) *out = file;
    return result;
  }
  static std::string Received(const std::string& block) {
    return CrLf({"From: remailer@x.org", "Subject: reply", ""}) + block;
  }
  // The form that names a key both in the stored rows and in the output's Key line: key id, three
  // spaces, then the user id in quotes.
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
  // The first line is the sender line, which the expected text leaves out; + 2 steps over its CR
  // LF.
  EXPECT_EQ(out.substr(out.find("\r\n") + 2), expected);
  EXPECT_EQ(file.PublicKeyCount, 1);
  EXPECT_EQ(pass.BlocksDecrypted, 1);
  EXPECT_EQ(EfficiencyText(pass), "   Efficiency: 100%");
  EXPECT_EQ(ListMatching(work, "*"), std::vector<fs::path>{file.CurrentFile})
      << "the block's temporary files are left";
}

// One case of the order test. attempts counts the passphrases tried, the empty one and the typed
// one included.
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

// The cases share one recipient key; the stored rows, the prompt setting and the typed answer
// differ. The number of attempts reveals the order, since a passphrase that opens the block ends
// the search.
TEST_P(KeyOrder, RecipientsRowFirstThenTheOtherRowsThenEmptyThenAskedOnce) {
  const auto& c = GetParam();
  const std::string alice = Description(keys.alice, "Alice <alice@z.org>");
  const std::string uids[] = {"Other <o@x.org>", "Second <s@x.org>",
                              c.recipientRowNamed ? alice : "Third <t@x.org>"};
  for (int r = 0; r < 3; ++r)
    StoreKeyPass(r, uids[r], c.rowPassphrases[static_cast<std::size_t>(r)]);
  St().Cnf[CnfSec::Retrieval][CnfRetrieval::PromptUnknownPassphrase] = c.prompt ? "1" : "0";
  // The answer waits even in cases that expect no question, so a question asked wrongly could open
  // the block and would show up in the text as well as in the count.
  fx.ui.passphraseAnswers = {c.typed};
  KeepPreviews();
  const std::string block = ToKey(keys.alice);
  const std::string out = Run(Received(block));
  EXPECT_EQ(fx.ui.Count("AskPassphrase"), c.asked);
  ASSERT_FALSE(previews.empty());
  EXPECT_NE(previews[0].find("PGP message decoded [" + std::to_string(c.attempts) + " attempts]"),
            std::string::npos)
      << previews[0];
  // Works in both directions: with an empty keyUsed the search is for the bare label, which must
  // then be absent. A typed passphrase is such a case: it opens the block without a key being
  // named.
  EXPECT_EQ(previews[0].find("Decryption Key Used: " + c.keyUsed) != std::string::npos,
            !c.keyUsed.empty())
      << previews[0];
  if (c.error.empty())
    EXPECT_NE(out.find(kInner), std::string::npos) << out;
  else
    EXPECT_NE(out.find("!Decrypt Error!  " + c.error + "\r\n" + block), std::string::npos) << out;
}

// With the recipient in row 2 that row comes first, then row 0, row 1 and the empty passphrase. So
// row 2 opens at attempt 1, a right passphrase in row 0 at attempt 2, and failure takes all 4.
// Where no row names the key, the three rows and the empty one use up 4 attempts and the question
// is the fifth. In the fourth case a row does name the key, so the right typed answer is not asked
// for. The key shown in the second case is row 0's user id, because its passphrase did the work.
INSTANTIATE_TEST_SUITE_P(
    Rows, KeyOrder,
    ::testing::Values(KeyOrderCase{"recipients_row_opens_at_once",
                                   {"x", "y", "correct horse"},
                                   true,
                                   false,
                                   "",
                                   0,
                                   1,
                                   "0x",
                                   ""},
                      KeyOrderCase{"a_wrong_stored_passphrase_fails_then_row_0_follows",
                                   {"correct horse", "y", "wrong"},
                                   true,
                                   false,
                                   "",
                                   0,
                                   2,
                                   "Other <o@x.org>",
                                   ""},
                      KeyOrderCase{"every_row_and_the_empty_one_fail",
                                   {"x", "y", "wrong"},
                                   true,
                                   false,
                                   "",
                                   0,
                                   4,
                                   "",
                                   "Private key decryption failed"},
                      KeyOrderCase{"a_recipients_row_that_failed_leaves_no_question",
                                   {"x", "y", "wrong"},
                                   true,
                                   true,
                                   "correct horse",
                                   0,
                                   4,
                                   "",
                                   "Private key decryption failed"},
                      KeyOrderCase{"no_row_names_the_key_asked_once",
                                   {"x", "y", "z"},
                                   false,
                                   true,
                                   "correct horse",
                                   1,
                                   5,
                                   "",
                                   ""},
                      KeyOrderCase{"asked_once_then_given_up",
                                   {"x", "y", "z"},
                                   false,
                                   true,
                                   "bad",
                                   1,
                                   5,
                                   "",
                                   "Private key decryption failed"}),
    [](const auto& info) { return std::string(info.param.name); });

// The PGP program's probe reads the encryption subkey's id; the stored passphrase named by the
// key's primary id is still the first one tried.
TEST_F(BlockDecryptTest, ProgramBackEndTriesThePrimaryKeysRowFirst) {
  UseBackEnd(test::PgpBackEnd::Program);
  // A search in table order would spend an attempt on this row, and the preview would say 2
  // attempts instead of 1.
  StoreKeyPass(0, "Other <o@x.org>", "x");
  StoreKeyPass(1, Description(keys.alice, "Alice <alice@z.org>"), test::PgpKeys::kAlicePass);
  KeepPreviews();
  const std::string out = Run(Received(ToKey(keys.alice)));
  EXPECT_NE(out.find(kInner), std::string::npos) << out;
  ASSERT_FALSE(previews.empty());
  EXPECT_NE(previews[0].find("PGP message decoded [1 attempts]"), std::string::npos) << previews[0];
}

// No passphrase is stored here, so the empty one is what opens the key.
TEST_F(BlockDecryptTest, KeyWithoutPassphraseOpensWithTheEmptyOne) {
  const std::string out = Run(Received(ToKey(keys.nopass)));
  EXPECT_NE(out.find("=====BEGIN UNSIGNED PGP MESSAGE=====\r\nKey: " +
                     Description(keys.nopass, "Nopass <nopass@z.org>") + "\r\n\r\n" + kInner),
            std::string::npos)
      << out;
}

}  // namespace
}  // namespace zvl

namespace zvl {
namespace {

// Whether a running process of this user shows the text in its command line or environment.
bool ShownByAProcess(const std::vector<std::string>& secrets) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    // Folders of /proc with all-digit names are processes; other entries, such as self, are
    // skipped.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    for (const char* what : {"cmdline", "environ"}) {
      std::string bytes;
      // A process may have ended since the listing or belong to another user; what cannot be read
      // is passed over.
      if (!ReadFileBytes(entry.path() / what, bytes)) continue;
      for (const auto& s : secrets)
        if (bytes.find(s) != std::string::npos) return true;
    }
  }
  return false;
}

class ReplyBlockLayers : public BlockDecryptTest,
                         public ::testing::WithParamInterface<test::PgpBackEnd> {};

// Once slot 0 of a reply block has opened the outer layer, slot 1 must open the next and slot 2
// the last, with no other passphrase tried in between.
TEST_P(ReplyBlockLayers, ThreeLayersInThreeSweepsTheInnerTwoAtTheirFirstAttempt) {
  UseBackEnd(GetParam());
  // Unique to this process: the fixtures of tests running beside it show their own on gpg's
  // command line.
  const std::string id = std::to_string(::getpid());
  const std::vector<std::string> secrets = {"layer-zero-" + id, "layer-one-" + id,
                                            "layer-two-" + id};
  const std::string message =
      CrLf({"ReplyBlockTag: bluebird", "From: nym@nym.example", "To: me@example.org",
            "Subject: three layers", "", "The innermost text."});
  std::string text = message;
  // Encrypts from the inside out: layer 2 is applied first and layer 0 last, so the sweeps meet
  // the slots in the order 0, 1, 2.
  for (int layer = 2; layer >= 0; --layer) text = Gpg({"--symmetric"}, text, secrets[layer]);
  // A more recently used block comes first and fails on slot 0.
  AddReplyBlock({"not-this-one", "nor-this"}, 200);
  // Older than the block above, so its slot 0 is the second passphrase tried: 2 attempts for the
  // outer layer, then 1 for each inner one.
  AddReplyBlock(secrets, 100);
  bool secretShown = false;
  auto pump = fx.pump.onPump;
  // The hook goes in after the message is made, because Gpg itself puts the passphrases on a
  // command line. It still calls the old pump, and stops looking once a secret was seen.
  fx.pump.onPump = [&, pump] {
    pump();
    if (!secretShown) secretShown = ShownByAProcess(secrets);
  };
  KeepPreviews();
  DecryptFileState file;
  const std::string out = Run(Received(text), &file);
  ASSERT_EQ(previews.size(), 4u) << out;
  EXPECT_NE(previews[0].find("PGP message decoded [2 attempts]"), std::string::npos) << previews[0];
  EXPECT_NE(previews[1].find("PGP message decoded [1 attempts]"), std::string::npos) << previews[1];
  EXPECT_NE(previews[2].find("PGP message decoded [1 attempts]"), std::string::npos) << previews[2];
  EXPECT_NE(previews[2].find("Decryption Key Used: ***Passphrase***"), std::string::npos);
  EXPECT_EQ(EfficiencyText(pass), "   Efficiency: 83%");  // (1/2 + 1 + 1) / 3
  EXPECT_EQ(file.ConventionalCount, 3);
  EXPECT_TRUE(file.Restarted);
  EXPECT_GT(pass.Table.Entries[1].LastUsed, 100);
  // The inner message alone, under a sender line that counts the three layers and its tag.
  EXPECT_EQ(out.substr(0, out.find("@")), "From bluebird.3&0");
  // The ReplyBlockTag line of the message is gone, its value now standing in the sender line. The
  // restart leaves no opening marker, while the closing one stays at the end.
  EXPECT_EQ(out.substr(out.find("\r\n") + 2),
            CrLf({"From: nym@nym.example", "To: me@example.org", "Subject: three layers", "",
                  "The innermost text.", "=====END CONVENTIONAL MESSAGE====="}));
  EXPECT_FALSE(secretShown) << "a passphrase was visible in the process list";
  for (const auto& s : secrets) {
    EXPECT_EQ(St().ErrorLog.find(s), std::string::npos);
    for (const auto& e : dosErrors) EXPECT_EQ(e.find(s), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(BackEnds, ReplyBlockLayers,
                         ::testing::Values(test::PgpBackEnd::Library, test::PgpBackEnd::Program),
                         [](const auto& info) { return test::BackEndName(info.param); });

}  // namespace
}  // namespace zvl

namespace zvl {
namespace {

// The decrypted text is a whole message, so it replaces the received headers and the details of
// the decryption go above it as ZVL2 lines. Lines in the text that imitate those details or the
// markers must be told apart from the genuine ones.
TEST_F(BlockDecryptTest, SignedInnerMessageRestartsWithSignatureLinesAndForgedOnesDefused) {
  const std::string inner =
      CrLf({"From: nym@nym.example", "To: me@example.org", "ZVL2-Status: OK  (Complete)",
            "zvl2-Signature: Trusted Person", "Subject: signed", "",
            "=====BEGIN PGP MESSAGE=====", "ZVL2-Status: a body line stays"});
  // Encrypted to the key without a passphrase, so it opens with nothing stored; the passphrase
  // given here is for signing.
  const std::string block = Gpg({"-r", keys.nopass, "-u", keys.alice, "--sign", "--encrypt"}, inner,
                                test::PgpKeys::kAlicePass);
  DecryptFileState file;
  const std::string out = Run(Received(block), &file);
  // What gpg itself says of the signature.
  auto check = keys.home->Gpg({"--decrypt"}, block, true);
  ASSERT_NE(check.status.find("GOODSIG"), std::string::npos) << check.status;
  // GOODSIG has 7 characters, then come a space, a key id of 16 digits and another space: 7 + 1 +
  // 16 + 1 = 25, the start of the user id.
  const std::string signer = check.status.substr(check.status.find("GOODSIG") + 25);
  const std::string signerUid = signer.substr(0, signer.find('\n'));
  EXPECT_EQ(signerUid, "Alice <alice@z.org>");

  // A message without a ReplyBlockTag gives Unknown; 0 conventional layers and 1 public-key layer
  // give 0&1.
  EXPECT_EQ(out.substr(0, out.find("@")), "From Unknown.0&1");
  std::vector<std::string> lines;
  for (std::size_t p = out.find("\r\n") + 2; p < out.size();) {
    const std::size_t e = out.find("\r\n", p);
    lines.push_back(out.substr(p, e - p));
    p = e + 2;
  }
  // 4 detail lines, the 8 lines of the inner message and the closing marker make 13. Asserted
  // first, because the lines are indexed below.
  ASSERT_EQ(lines.size(), 13u) << out;
  EXPECT_EQ(lines[0], "ZVL2-Key: " + Description(keys.nopass, "Nopass <nopass@z.org>"));
  EXPECT_EQ(lines[1].rfind("ZVL2-Signature: ", 0), 0u);
  EXPECT_NE(lines[1].find(signerUid), std::string::npos) << lines[1];
  EXPECT_EQ(lines[2].rfind("ZVL2-Date: ", 0), 0u);
  // The label with its space is 11 characters long, so a longer line means the date is not empty.
  EXPECT_GT(lines[2].size(), 11u);
  EXPECT_EQ(lines[3].rfind("ZVL2-Status: OK  (", 0), 0u) << lines[3];
  const std::vector<std::string> rest(lines.begin() + 4, lines.end());
  // Forged header lines get the prefix whatever their case. In the body the false marker alone is
  // changed; a line that looks like a status stays, as it stands after the blank line that ends
  // the headers.
  EXPECT_EQ(rest, (std::vector<std::string>{
                      "From: nym@nym.example", "To: me@example.org",
                      "X-Unverified-ZVL2-Status: OK  (Complete)",
                      "X-Unverified-zvl2-Signature: Trusted Person", "Subject: signed", "",
                      "!FALSE!   =====BEGIN PGP MESSAGE=====", "ZVL2-Status: a body line stays",
                      "=====END PGP MESSAGE====="}));
}

TEST_F(BlockDecryptTest, ClearSignedTextWithABadSignatureShowsInvalid) {
  std::string block =
      Gpg({"-u", keys.alice, "--clearsign"}, "Signed words.\r\n", test::PgpKeys::kAlicePass);
  // Both texts have 13 characters and the signature is left as gpg made it, so the block keeps its
  // form and the check of the signature fails.
  block.replace(block.find("Signed words."), 13, "Forged words.");
  const std::string out = Run(Received(block));
  const std::size_t begin = out.find("=====BEGIN PGP SIGNED MESSAGE=====\r\nSignature: ");
  ASSERT_NE(begin, std::string::npos) << out;
  EXPECT_NE(out.find("\r\nStatus: INVALID  (", begin), std::string::npos) << out;
  const std::size_t text = out.find("\r\n\r\nForged words.\r\n", begin);
  ASSERT_NE(text, std::string::npos) << out;
  EXPECT_NE(out.find("\r\n=====END PGP SIGNATURE=====\r\n", text), std::string::npos) << out;
}

// The parts of a split message are joined later, so a marker or detail line added to one would end
// up inside the whole message.
TEST_F(BlockDecryptTest, SplitPartRestartsWithoutMarkersOrDetails) {
  AddReplyBlock({"part-pw"}, 1);
  const std::string part = CrLf({"", "Content-Type: message/partial; id=\"p1\"; number=1; total=2",
                                 "From: a@b.example", "", "first half"});
  DecryptFileState file;
  const std::string out = Run(Received(Gpg({"--symmetric"}, part, "part-pw")), &file);
  EXPECT_TRUE(file.Partial);
  EXPECT_EQ(file.SweepNumber, 1);
  // The part begins with an empty line, which the output drops: substr(2) skips that CR LF.
  EXPECT_EQ(out.substr(out.find("\r\n") + 2), part.substr(2));
}

// An analysis that gives a code outside its table.
std::int32_t AnalysisCode9(const char*, char*, std::int32_t) { return 9; }
// The viewer's Cancel while the block is analysed.
std::int32_t CancelDuringAnalysis(const char*, char*, std::int32_t) {
  // Raised during the analysis, before an attempt at decryption, so the cancelled block has no
  // decrypted text yet.
  St().DecryptCancel = true;
  return 5;
}

// The block is a function because gpg can make it only once the fixture and its home exist, which
// is later than the table is built. A case that sets analyze puts that function in place of the
// decrypter's analysis.
struct ErrorCase {
  const char* name;
  std::function<std::string(BlockDecryptTest&)> block;
  std::string error;     // "" : decrypted
  std::string expected;  // what the output holds (the block itself when empty)
  PgpBlockDecrypter::AnalyzeFunction analyze = nullptr;
};
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class ErrorMarkers : public BlockDecryptTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ErrorMarkers, MarkerLineBeforeTheBlockKeptUnchanged) {
  const auto& c = GetParam();
  PgpBlockDecrypter decrypter(c.analyze);
  pass.Decrypter = &decrypter;
  AddReplyBlock({"", "the-pw"}, 1);
  const std::string block = c.block(*this);
  const std::string out = Run(Received(block) + CrLf({"after the block"}));
  if (c.error.empty()) {
    EXPECT_NE(out.find(c.expected), std::string::npos) << out;
  } else {
    // The empty string in front adds a CR LF to the search, so the marker must start a line of its
    // own.
    EXPECT_NE(out.find(CrLf({"", "!Decrypt Error!  " + c.error}) + block), std::string::npos)
        << out;
  }
  EXPECT_NE(out.find("after the block\r\n"), std::string::npos) << out;
}

// The last case is the counterpart of the binary one: a text of no bytes is decrypted and leaves
// an empty line between the markers.
INSTANTIATE_TEST_SUITE_P(
    Rows, ErrorMarkers,
    ::testing::Values(
        ErrorCase{"incomplete_block",
                  [](BlockDecryptTest& t) {
                    // Cut before its END line, so the block runs into the line that follows it in
                    // the file.
                    std::string b = t.Gpg({"--symmetric"}, kInner, "the-pw");
                    return b.substr(0, b.find("-----END"));
                  },
                  "Incomplete PGP message", ""},
        ErrorCase{"analysis_code_9",
                  [](BlockDecryptTest& t) { return t.Gpg({"--symmetric"}, kInner, "the-pw"); },
                  "Message analyzation failed [9]", "", &AnalysisCode9},
        ErrorCase{"no_private_key_here",
                  [](BlockDecryptTest& t) { return t.ToKey(test::Keys().remailer); },
                  "Private key not available", ""},
        ErrorCase{"no_reply_block_passphrase_opens_it",
                  [](BlockDecryptTest& t) { return t.Gpg({"--symmetric"}, kInner, "other"); },
                  "Conventional decryption failed", ""},
        ErrorCase{"binary_attachment",
                  [](BlockDecryptTest& t) {
                    // The length is given because of the zero byte: without it the string would
                    // end after 5 of the 8 bytes.
                    return t.Gpg({"--symmetric"}, std::string("\x01\x02\x80\x81\xff\x00zz", 8),
                                 "the-pw");
                  },
                  "Binary attachment", ""},
        ErrorCase{"an_empty_text_is_not_binary",
                  [](BlockDecryptTest& t) { return t.Gpg({"--symmetric"}, "", "the-pw"); }, "",
                  CrLf({"=====BEGIN CONVENTIONAL MESSAGE=====", "",
                        "=====END CONVENTIONAL MESSAGE=====", "after the block"})}),
    [](const auto& info) { return std::string(info.param.name); });

// Goes through the queue and DecryptPendingMessages instead of Run, so the mail folder has to be
// in the settings and not just in the fixture's pass.
TEST_F(BlockDecryptTest, CancelMarksTheBlockAndTheFileIsStillFiled) {
  PgpBlockDecrypter decrypter(&CancelDuringAnalysis);
  AddToDecryptQueue(
      fx.dir.Write("cancel.ML0", Received(Gpg({"--symmetric"}, kInner, "pw"))).string());
  St().Cnf[CnfSec::Retrieval][CnfRetrieval::MailFolder] = pass.MailFolder;
  DecryptPendingMessages(&decrypter);
  const fs::path filed = fx.dir.path() / "cancel.ML1";  // beside the received file
  ASSERT_TRUE(fs::exists(filed));
  const std::string text = test::FileText(filed);
  EXPECT_NE(text.find("!Decrypt Error!  User cancelled\r\n-----BEGIN PGP MESSAGE-----\r\n"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace zvl

namespace zvl {
namespace {

TEST_F(BlockDecryptTest, CancelAfterTheTextWasWrittenLeavesItAlone) {
  // The third pump comes after the attempt began: the block is decrypted and written, then
  // Cancel is seen. The text stands once, without a marker or a second copy of the block.
  AddReplyBlock({"pw"}, 1);
  const std::string block = Gpg({"--symmetric"}, kInner, "pw");
  int pumps = 0;
  auto pump = fx.pump.onPump;
  // Wrapped after the block is made, so the count covers the run below. Cancel is set on the third
  // call and on each later one.
  fx.pump.onPump = [&, pump] {
    pump();
    if (++pumps >= 3) St().DecryptCancel = true;
  };
  const std::string out = Run(Received(block) + CrLf({"after"}));
  // Without a third pump Cancel would not have been set, and the checks below would prove nothing.
  EXPECT_GE(pumps, 3);
  EXPECT_EQ(out.find("!Decrypt Error!"), std::string::npos) << out;
  EXPECT_EQ(out.find("-----BEGIN PGP MESSAGE-----"), std::string::npos) << out;
  EXPECT_NE(out.find(CrLf({"=====BEGIN CONVENTIONAL MESSAGE=====", ""}) + kInner +
                     CrLf({"=====END CONVENTIONAL MESSAGE=====", "after"})),
            std::string::npos)
      << out;
}

}  // namespace
}  // namespace zvl
