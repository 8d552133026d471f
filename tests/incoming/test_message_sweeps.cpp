/*
 * Runs the sweeps over single files, without the filing that follows them, and compares the
 * resulting text line by line. A sweep copies its input to a new file in the work folder, dropping
 * or altering certain lines and handing PGP blocks to the pass's decrypter. While a sweep decrypts
 * something, another one follows. One test uses a decrypter that changes nothing, to isolate the
 * line rules; another uses one that replaces each block, to bring on a second sweep.
 */
#include "incoming/message_sweeps.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/pdata_cells.h"
#include "incoming_fixture.h"

namespace zvl {
namespace {

using test::CrLf;

// Reports every block decrypted and puts the pass's own marker lines around a text in its
// place; counts the blocks it was given.
class MarkerDecrypter : public BlockDecrypter {
 public:
  int calls = 0;
  BlockOutcome DecryptBlock(const std::string&, SweepIo& io) override {
    ++calls;
    std::string line;
    // Reads the block away up to and including its END line, or to the end of the input, so that
    // none of it is copied to the output.
    while (io.ReadLine(line) && line.rfind("-----END PGP", 0) != 0) {
    }
    // These are the very lines that get defused when they arrive in a message, so the next sweep
    // must tell the pass's own markers from copies in the input.
    io.WriteLine("=====BEGIN PGP MESSAGE=====");
    io.WriteLine("decrypted text");
    io.WriteLine("=====END PGP MESSAGE=====");
    io.File().PublicKeyCount += 1;
    return {true, false};
  }
};

class SweepTest : public ::testing::Test {
 protected:
  test::StateFixture fx;
  DecryptPass pass;
  CopyThroughDecrypter copy;
  void SetUp() override {
    std::filesystem::create_directories(fx.dir / "work");
    St().PData[PD::WorkFolder] = (fx.dir / "work").string();
    St().PData[PD::PgpBackEnd] = "0";
    // The pass keeps only a pointer, so the decrypter has to live as long as the pass; here both
    // are members of the fixture.
    pass.Decrypter = &copy;
  }
  // Takes one text through all its sweeps. The returned state names the final file in CurrentFile,
  // and its tag, flags and sweep number can be checked as well.
  DecryptFileState Run(const std::string& text) {
    DecryptFileState file;
    file.QueuedFile = fx.dir.Write("in.ML0", text).string();
    EXPECT_EQ(ProcessQueuedFile(pass, file), SweepsResult::Done);
    return file;
  }
  std::string Output(const DecryptFileState& file) { return test::FileText(file.CurrentFile); }
  // The sender line expected when no tag was known at the time it was written and no block had
  // been decrypted.
  std::string Sender() { return DecryptSenderLine("Unknown", 0, 0) + "\r\n"; }
};

struct LineRuleCase {
  const char* name;
  std::string input;
  std::string expectedAfterSender;  // "-" : no pseudo-sender line is added
  // When this is not empty it is compared alone and expectedAfterSender is ignored; it serves the
  // input that already starts with a mail "From " line.
  std::string expectedWhole;
};

TEST_F(SweepTest, LineRules) {
  // Goes in front of a text whose first line is not a header; the empty third line ends the header
  // block, so the text becomes the body.
  const std::string minimal = CrLf({"From: ???", "Subject: ---Decrypted Message---", ""});
  // In the garbage case the tag line comes after the Subject line, and the sender line still says
  // Unknown. In the look-alike case the BEGIN forms get the "=!FALSE!=" prefix, while "=BEGIN" and
  // the END line pass unchanged.
  const LineRuleCase cases[] = {
      {"plain text gets a minimal header", CrLf({"Hello there", "bye"}),
       minimal + CrLf({"Hello there", "bye"}), ""},
      {"a header line gets the sender line only", CrLf({"Subject: hi", "", "body"}),
       CrLf({"Subject: hi", "", "body"}), ""},
      {"a mail From line needs no sender line", CrLf({"From joe@example.org Mon Jan 1", "x: y"}),
       "", CrLf({"From joe@example.org Mon Jan 1", "x: y"})},
      {"leading blank and cut-mark lines dropped, later ones kept",
       CrLf({"", "  ", "**", "**", "Subject: s", "**", "", "**"}),
       CrLf({"Subject: s", "**", "", "**"}), ""},
      {"garbage sections and tag lines never reach the output",
       CrLf({"Subject: s", "-----BEGIN GARBAGE-----", "junk", "-----END GARBAGE-----", "a",
             "ReplyBlockTag: t1", "-----BEGIN GARBAGE-----", "more", "-----END GARBAGE-----",
             "RBRcvEnum: 5", "b"}),
       CrLf({"Subject: s", "a", "b"}), ""},
      {"a garbage section open at the end loses the rest",
       CrLf({"Subject: s", "-----BEGIN GARBAGE-----", "lost", "lost too"}), CrLf({"Subject: s"}),
       ""},
      {"marker look-alikes are defused",
       CrLf({"Subject: s", "", "=====BEGIN PGP MESSAGE=====", "=x BEGIN y", "=BEGIN",
             "=====END PGP MESSAGE====="}),
       CrLf({"Subject: s", "", "=!FALSE!=   =====BEGIN PGP MESSAGE=====", "=!FALSE!=   =x BEGIN y",
             "=BEGIN", "=====END PGP MESSAGE====="}),
       ""},
      {"a lone CR ends a line and cannot hide a look-alike",
       "Subject: s\r\n\r\nx\r=====BEGIN PGP MESSAGE=====\ny\r\n",
       CrLf({"Subject: s", "", "x", "=!FALSE!=   =====BEGIN PGP MESSAGE=====", "y"}), ""},
      {"a split-message part keeps garbage and its blocks",
       CrLf({"Content-Type: message/partial; id=1", "", "-----BEGIN GARBAGE-----",
             "-----BEGIN PGP MESSAGE-----", "x"}),
       CrLf({"Content-Type: message/partial; id=1", "", "-----BEGIN GARBAGE-----",
             "-----BEGIN PGP MESSAGE-----", "x"}),
       ""},
  };
  for (const auto& c : cases) {
    const DecryptFileState file = Run(c.input);
    const std::string expected =
        c.expectedWhole.empty() ? Sender() + c.expectedAfterSender : c.expectedWhole;
    EXPECT_EQ(Output(file), expected) << c.name;
    // Nothing is decrypted in these cases, so a single sweep is enough.
    EXPECT_EQ(file.SweepNumber, 1) << c.name;
    DeleteFiles(file.CurrentFile);
  }
}

TEST_F(SweepTest, TagsPartialFlagAndTheSenderLineCounts) {
  // The spaces around the tag are not part of it: "  word " gives "word".
  DecryptFileState file = Run(CrLf({"ReplyBlockTag:  word ", "text"}));
  EXPECT_EQ(file.Tag, "word");
  EXPECT_EQ(test::FileText(file.CurrentFile).substr(0, 10), "From word.");
  file = Run(CrLf({"RBRcvEnum: 7", "ReplyBlockTag: first", "RBRcvEnum:  42 "}));
  EXPECT_EQ(file.Tag, "Enum@RBE0.RBE.42.Decrypt");  // the later line wins
  EXPECT_FALSE(file.Partial);
  // Only the first header block makes a part.
  EXPECT_FALSE(Run(CrLf({"Subject: s", "", "content-type: message/partial"})).Partial);
  // Both the header name and its value are matched without regard to case, and no parameters are
  // needed.
  EXPECT_TRUE(Run(CrLf({"Subject: s", "CONTENT-TYPE: Message/Partial"})).Partial);
  // The first number stands before the "&" and the second after it. The comparison ends at the
  // space behind the address, which is character 24.
  EXPECT_EQ(DecryptSenderLine("T", 3, 2).substr(0, 24), "From T.3&2@ZVL2.Decrypt ");
}

TEST_F(SweepTest, DecryptedBlocksBringAnotherSweepAndLookAlikesStayDefused) {
  MarkerDecrypter marker;
  pass.Decrypter = &marker;
  // The first block is dash-escaped with "- " and must still be recognised. Next come a forged
  // marker pair opening and an error marker, whose block has to be copied as it stands.
  const DecryptFileState file = Run(
      CrLf({"Subject: s", "", "- -----BEGIN PGP MESSAGE-----", "abc", "-----END PGP MESSAGE-----",
            "=====BEGIN PGP MESSAGE=====", "posing as decrypted", "!Decrypt Error!",
            "-----BEGIN PGP MESSAGE-----", "old", "-----END PGP MESSAGE-----"}));
  EXPECT_EQ(marker.calls, 1);  // the block after an error marker is not tried again
  // The first sweep decrypts a block and so calls for a second one, which finds nothing more to
  // do.
  EXPECT_EQ(file.SweepNumber, 2);
  EXPECT_FALSE(file.BeforeFirstDecryption);
  // The sender line keeps its zero counts although the decrypter raised PublicKeyCount. The forged
  // marker carries the prefix once, not once per sweep, and the genuine markers come through the
  // second sweep without it.
  EXPECT_EQ(Output(file),
            DecryptSenderLine("Unknown", 0, 0) + "\r\n" +
                CrLf({"Subject: s", "", "=====BEGIN PGP MESSAGE=====", "decrypted text",
                      "=====END PGP MESSAGE=====", "=!FALSE!=   =====BEGIN PGP MESSAGE=====",
                      "posing as decrypted", "!Decrypt Error!", "-----BEGIN PGP MESSAGE-----",
                      "old", "-----END PGP MESSAGE-----"}));
  // Only the final text is left in the work folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fx.dir / "work"),
                          std::filesystem::directory_iterator()),
            1);
}

}  // namespace
}  // namespace zvl
