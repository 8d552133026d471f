// Insertion of a decrypted text into a sweep's output, and nym acknowledgements.
#include "incoming/decrypted_text.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/cnf_cells.h"
#include "core/pdata_cells.h"
#include "incoming_fixture.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;
using test::CrLf;

// The sweep's side: the lines written, thrown away on a restart.
class RecordingIo : public SweepIo {
 public:
  std::vector<std::string> lines;
  DecryptFileState file;
  SweepState sweep;
  DecryptPass pass;
  // There is no input to read; the decrypted text reaches InsertDecryptedText through the block's
  // NormalizedFile.
  bool ReadLine(std::string&) override { return false; }
  void WriteLine(const std::string& line) override { lines.push_back(line); }
  void RestartOutput() override { lines.clear(); }
  void WriteRawLine(const std::string& line) override { lines.push_back(line); }
  std::size_t Tell() const override { return 0; }
  void Seek(std::size_t) override {}
  DecryptFileState& File() override { return file; }
  SweepState& Sweep() override { return sweep; }
  DecryptPass& Pass() override { return pass; }
};

// Feeds one decrypted block at a time to InsertDecryptedText, then looks at the lines written, the
// message id kept in the file state and the AckSend.txt on disk.
class AckTest : public ::testing::Test {
 protected:
  test::StateFixture fx;
  RecordingIo io;
  void SetUp() override {
    io.pass.InboxFolder = fx.dir.path().string();
    St().PData[PD::WorkFolder] = fx.dir.path().string();
  }
  // Either option makes the insertion look for the message id; only the first one also has the
  // acknowledgement recorded.
  void Options(const char* updateAckSend, const char* trashDuplicates) {
    St().Cnf[CnfSec::Retrieval][CnfRetrieval::UpdateAckSend] = updateAckSend;
    St().Cnf[CnfSec::Retrieval][CnfRetrieval::TrashNymDuplicates] = trashDuplicates;
  }
  // A conventional block whose text is an acknowledgement of the nym server.
  bool Insert(const std::string& pseudonymLine) {
    // Mode 5 is the conventional form, the same value that the MarkerLine test below turns into a
    // CONVENTIONAL marker.
    DecryptedBlock block;
    block.Mode = 5;
    block.BeginLine = "-----BEGIN PGP MESSAGE-----";
    block.EndLine = "-----END PGP MESSAGE-----";
    block.LibraryBackEnd = false;
    // Each part of the text has a use: the id comes from the Received line, the date from the Date
    // header, and the lines after the pseudonym line supply the recorded headers. "no colon"
    // stands among them to show that a line which is not a header is passed over.
    block.NormalizedFile =
        fx.dir
            .Write("ack.txt",
                   CrLf({"", "Received: by nym.example with unique id AB12 ; Tue",
                         "From: send@nym.example", "To: me@example.org",
                         "Date: Tue, 1 Dec 2026 10:00:00 +0000", "Subject: sent", "", pseudonymLine,
                         "To: alt.test", "Subject: hello", "no colon", "Newsgroups: alt.test"}))
            .string();
    return InsertDecryptedText(io, block);
  }
  std::string AckFile() {
    const fs::path p = fx.dir.path() / "AckSend.txt";
    // A missing file gives "(none)", which keeps it apart from a file that exists but is empty.
    return fs::exists(p) ? test::FileText(p) : std::string("(none)");
  }
};

TEST_F(AckTest, RecordedOnceWithTheHeaderLinesThatFollow) {
  Options("1", "0");
  EXPECT_TRUE(Insert("Your message was sent under your pseudonym: me"));
  EXPECT_EQ(io.file.MessageId, "AB12");
  // The received line takes the inner message's first place; the acknowledgement stays in the text.
  ASSERT_GE(io.lines.size(), 3u);
  EXPECT_EQ(io.lines[1], "Received: by nym.example with unique id AB12 ; Tue");
  const std::string entry = CrLf({"", "Ack-Date: Tue, 1 Dec 2026 10:00:00 +0000", "To: alt.test",
                                  "Subject: hello", "Newsgroups: alt.test", ""});
  EXPECT_EQ(AckFile(), entry);
  io.lines.clear();
  // Forgets the id found before, so the second insertion goes through the whole search again, with
  // AckSend.txt already holding the entry.
  io.file = {};
  Insert("Your message was sent under your pseudonym: me");
  EXPECT_EQ(AckFile(), entry) << "the same acknowledgement is recorded once";
}

TEST_F(AckTest, NotRemailedIsANakAndOptionsOffLookForNothing) {
  Options("1", "0");
  Insert("Your message was NOT remailed under your pseudonym: me");
  // Ten characters cover the leading CRLF and "!!!NAK-D", the label that takes the place of
  // "Ack-Date".
  EXPECT_EQ(AckFile().substr(0, 10), "\r\n!!!NAK-D");

  // Removed so that a later "(none)" shows that the following insertions wrote nothing.
  fs::remove(fx.dir.path() / "AckSend.txt");
  io.file = {};
  Options("0", "0");
  Insert("Your message was sent under your pseudonym: me");
  EXPECT_EQ(io.file.MessageId, "");
  EXPECT_EQ(AckFile(), "(none)");

  io.file = {};
  Options("0", "1");  // the id is held for the duplicate check, nothing is recorded
  Insert("Your message was sent under your pseudonym: me");
  EXPECT_EQ(io.file.MessageId, "AB12");
  EXPECT_EQ(AckFile(), "(none)");
}

// A joined message decrypted with a private key: its pseudo-sender line counts the key, also
// when its tag is an enumeration tag with an "@" of its own.
TEST(RestartedOutput, JoinedMessageLineCountsThePublicKeyBlock) {
  test::StateFixture fx;
  St().PData[PD::WorkFolder] = fx.dir.path().string();
  const char* date = " Mon Jan 01 10:00:00 2024";
  // The number after the "&" goes from 0 to 1, while the one before it and the date stay. The
  // second row has an "@" ahead of the "&", so a search that stopped at the first "@" would miss
  // the count.
  struct Row {
    const char* assembled;
    const char* restarted;
  } rows[] = {{"From TAG.1&0@ZVL2.Assembled", "From TAG.1&1@ZVL2.Assembled"},
              {"From Enum@RBE1.RBE.7.Decrypt.1&0@ZVL2.Assembled",
               "From Enum@RBE1.RBE.7.Decrypt.1&1@ZVL2.Assembled"},
              {"From Enum@RBE1.RBE.7.Decrypt@ZVL2.Assembled",  // no "&": left as it is
               "From Enum@RBE1.RBE.7.Decrypt@ZVL2.Assembled"}};
  for (const auto& r : rows) {
    // A fresh recorder for each row, so neither lines nor counts carry over from the row before.
    RecordingIo io;
    io.file.AssembledSenderLine = std::string(r.assembled) + date;
    DecryptedBlock block;
    block.Mode = 0;
    block.BeginLine = "-----BEGIN PGP MESSAGE-----";
    block.EndLine = "-----END PGP MESSAGE-----";
    block.LibraryBackEnd = false;
    block.NormalizedFile = fx.dir.Write("inner.txt", CrLf({"From: a@b", "", "hi"})).string();
    ASSERT_TRUE(InsertDecryptedText(io, block)) << r.assembled;
    // Stops here if nothing was written, since the next line reads the first entry.
    ASSERT_FALSE(io.lines.empty());
    EXPECT_EQ(io.lines[0], std::string(r.restarted) + date) << r.assembled;
  }
}

// The dashes become equals signs in every case. Mode 5 puts CONVENTIONAL in place of PGP with
// either value of the last argument, mode 0 with true adds UNSIGNED, and mode 1 with false leaves
// the words alone.
TEST(MarkerLine, ConventionalAndUnsignedForms) {
  EXPECT_EQ(MarkerLine("-----BEGIN PGP MESSAGE-----", 5, true),
            "=====BEGIN CONVENTIONAL MESSAGE=====");
  EXPECT_EQ(MarkerLine("-----END PGP MESSAGE-----", 5, false),
            "=====END CONVENTIONAL MESSAGE=====");
  EXPECT_EQ(MarkerLine("-----BEGIN PGP MESSAGE-----", 0, true),
            "=====BEGIN UNSIGNED PGP MESSAGE=====");
  EXPECT_EQ(MarkerLine("-----BEGIN PGP SIGNED MESSAGE-----", 1, false),
            "=====BEGIN PGP SIGNED MESSAGE=====");
}

}  // namespace
}  // namespace zvl
