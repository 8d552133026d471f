// Cypherpunk hop layers and padding: the layer byte for byte, the padding sizes with scripted
// draws, and encryption through both PGP back ends, opened again by gpg.
#include "chain/cpunk_hop.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "chain/padding.h"
#include "core/state.h"
#include "pgp/pgp_ops_fixture.h"
#include "platform/scripted_random.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;

// The frame starts with a line end of its own, so an empty line parts it from a message that
// already ends in CR LF.
constexpr char kBegin[] = "\r\n-----BEGIN GARBAGE-----\r\n";
constexpr char kEnd[] = "-----END GARBAGE-----\r\n";

// The padding lines between the begin and end lines; every one checked for its form.
int PaddingLines(const std::string& block) {
  // These are EXPECT checks, so a malformed block is reported and the count still goes on. The
  // block has to be at least as long as both frame lines together, or the length computed for the
  // inner text would wrap around.
  EXPECT_EQ(block.rfind(kBegin, 0), 0u);
  // For a block shorter than the end line the subtraction would wrap and substr would throw;
  // comparing an empty string gives a readable failure instead.
  EXPECT_EQ(block.size() >= sizeof(kEnd) - 1 ? block.substr(block.size() - (sizeof(kEnd) - 1)) : "",
            kEnd);
  std::istringstream in(
      block.substr(sizeof(kBegin) - 1, block.size() - (sizeof(kBegin) - 1) - (sizeof(kEnd) - 1)));
  int lines = 0;
  for (std::string line; std::getline(in, line); ++lines) {
    // getline removes only the LF, so 62 padding characters and the CR remain. With the LF a line
    // takes 64 bytes, which is the divisor behind the line counts expected below.
    EXPECT_EQ(line.size(), 63u);
    EXPECT_EQ(line.back(), '\r');
    // The first character outside the alphabet must be the CR at index 62, which proves that the
    // 62 before it all belong to the alphabet.
    EXPECT_EQ(line.find_first_not_of(PaddingAlphabet()), 62u);
  }
  return lines;
}

TEST(Padding, AlphabetIsTheBase64TableOfSixtyFourDistinctCharacters) {
  const std::string& a = PaddingAlphabet();
  EXPECT_EQ(a.size(), 64u);
  EXPECT_EQ(std::set<char>(a.begin(), a.end()).size(), 64u);
  test::StateFixture fx;
  ScriptedRandom r;
  // A draw is scaled by 64 and cut down to an index: 0.0 gives 0 (A), 0.999999 gives 63 (/), and
  // 26.0 / 64 gives exactly 26 (a), the first small letter.
  r.units = {0.0, 0.999999, 26.0 / 64};
  ScopedRandomSource use(r);
  std::string drawn;
  for (int i = 0; i < 3; ++i) drawn += RandomPaddingChar();
  EXPECT_EQ(drawn, "A/a");
}

struct PadRow {
  const char* name;
  const char* text;
  double draw;  // the size draw for an "r" text
  int lines;    // -1: no block at all
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of the raw
// bytes of the struct.
void PrintTo(const PadRow& row, std::ostream* os) { *os << row.name; }

class PaddingSize : public ::testing::TestWithParam<PadRow> {};

TEST_P(PaddingSize, GivesTheLinesItsTextAsksFor) {
  const PadRow& row = GetParam();
  test::StateFixture fx;
  ScriptedRandom r;
  r.units = {row.draw};
  ScopedRandomSource use(r);
  std::ostringstream out;
  WriteGarbagePadding(out, row.text);
  // Text that asks for no block must not use up a draw either, so the script has to be untouched.
  if (row.lines < 0) {
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(r.drawn, 0);
  } else {
    EXPECT_EQ(PaddingLines(out.str()), row.lines);
  }
}

// A number n stands for n * 1024 bytes, at most 512000, in lines of 64 bytes: "10" gives 10240 /
// 64 = 160. With an r the size is between half and all of that: "4R" at 0.5 gives 4096 * 0.75 =
// 3072 bytes, 48 lines, and "10r" at 0.99999 falls just short of 10240 bytes, so 159 whole lines.
// "600r" shows the order: capped first, half of 512000 is 4000 lines; halved first, 614400 / 2
// would pass under the cap and give 4800.
INSTANTIATE_TEST_SUITE_P(
    Rows, PaddingSize,
    ::testing::Values(PadRow{"ten_kilobytes_16_lines_each", "10", 0, 160},
                      PadRow{"600_is_capped_at_512000_bytes", "600", 0, 8000},
                      PadRow{"r_with_the_lowest_draw_gives_half", "10r", 0.0, 80},
                      PadRow{"r_with_the_highest_draw_stays_below_all", "10r", 0.99999, 159},
                      PadRow{"capital_R_anywhere_counts", "4R", 0.5, 48},
                      PadRow{"cap_applies_before_the_r_draw", "600r", 0.0, 4000},
                      PadRow{"no_leading_number_writes_nothing", "R5", 0.5, -1},
                      PadRow{"empty_writes_nothing", "", 0, -1},
                      PadRow{"zero_writes_nothing", "0", 0, -1},
                      PadRow{"negative_writes_the_frame_only", "-3", 0, 0},
                      PadRow{"below_one_line_writes_the_frame_only", "0.05", 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the plain layer ----

struct LayerRow {
  const char* name;
  const char* message;
  const char* directives;
  const char* headers;
  // Not enough by itself: the mark is written only if the directives also hold an encrypt key
  // line.
  bool cutMarks;
  const char* expected;
};

void PrintTo(const LayerRow& row, std::ostream* os) { *os << row.name; }

class HopLayer : public ::testing::TestWithParam<LayerRow> {};

// The padding text is empty here, so the layer has no random part and can be compared as a whole.
TEST_P(HopLayer, IsWrittenByteForByte) {
  const LayerRow& row = GetParam();
  EXPECT_EQ(HopFileText(row.message, row.directives, row.headers, "", row.cutMarks), row.expected);
}

// The order is "::", the directives, an empty line, an optional "##" block, then the message. One
// CR LF follows the header text whatever it ends with: "Subject: s\r\n" therefore gets an empty
// line after it, while "Subject: s" is followed directly by the message. Message lines end at CR
// LF or at a bare CR and are written with CR LF, so "a\rb\nc" becomes two lines, the second with
// the LF still inside.
INSTANTIATE_TEST_SUITE_P(
    Rows, HopLayer,
    ::testing::Values(
        LayerRow{"hello", "hello\r\n", "Anon-To: a@b.org\r\n", "", false,
                 "::\r\nAnon-To: a@b.org\r\n\r\nhello\r\n"},
        LayerRow{"last_line_without_line_end_gets_one", "hello", "Anon-To: a@b.org\r\n", "", false,
                 "::\r\nAnon-To: a@b.org\r\n\r\nhello\r\n"},
        LayerRow{"bare_cr_ends_a_line_bare_lf_stays_inside", "a\rb\nc\r\n\r\n", "D: 1\r\n", "",
                 false, "::\r\nD: 1\r\n\r\na\r\nb\nc\r\n\r\n"},
        LayerRow{"header_block_after_the_directives", "m\r\n", "D: 1\r\n", "Subject: s\r\n", false,
                 "::\r\nD: 1\r\n\r\n##\r\nSubject: s\r\n\r\nm\r\n"},
        LayerRow{"header_text_without_line_end_gets_exactly_one", "m\r\n", "D: 1\r\n", "Subject: s",
                 false, "::\r\nD: 1\r\n\r\n##\r\nSubject: s\r\nm\r\n"},
        LayerRow{"cut_mark_with_encrypt_key_and_the_flag", "m\r\n", "Encrypt-Key: k\r\n", "", true,
                 "::\r\nEncrypt-Key: k\r\n\r\nm\r\n\r\n**\r\n\r\n"},
        LayerRow{"cut_mark_with_encryptkey_in_any_case", "m\r\n", "ENCRYPTKEY: k\r\n", "", true,
                 "::\r\nENCRYPTKEY: k\r\n\r\nm\r\n\r\n**\r\n\r\n"},
        LayerRow{"no_cut_mark_without_the_flag", "m\r\n", "Encrypt-Key: k\r\n", "", false,
                 "::\r\nEncrypt-Key: k\r\n\r\nm\r\n"},
        LayerRow{"no_cut_mark_without_an_encrypt_key", "m\r\n", "Anon-To: a@b.org\r\n", "", true,
                 "::\r\nAnon-To: a@b.org\r\n\r\nm\r\n"},
        LayerRow{"empty_message_has_no_lines", "", "D: 1\r\n", "", false, "::\r\nD: 1\r\n\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HopLayerPadding, PaddingComesAfterTheMessageAndBeforeTheCutMark) {
  test::StateFixture fx;
  // The draws are not scripted, so only the number and form of the lines can be checked: "1" is
  // 1024 bytes, or 16 lines. The head and tail are asserted first because the lengths cut off
  // below depend on them.
  std::string layer = HopFileText("m\r\n", "Encrypt-Key: k\r\n", "", "1", true);
  const std::string head = "::\r\nEncrypt-Key: k\r\n\r\nm\r\n";
  const std::string tail = "\r\n**\r\n\r\n";
  ASSERT_EQ(layer.rfind(head, 0), 0u);
  ASSERT_EQ(layer.substr(layer.size() - tail.size()), tail);
  EXPECT_EQ(PaddingLines(layer.substr(head.size(), layer.size() - head.size() - tail.size())), 16);
}

// ---- the layer file, plain ----

class HopFile : public ::testing::Test {
 protected:
  HopFile() {
    // The work folder is a subfolder and the input lies outside it, so WorkFiles counts only what
    // the call itself created. Texts 24 and 25 get fixed values to make the error messages
    // comparable.
    work = fx.dir.path() / "work";
    fs::create_directory(work);
    St().PData[PD::WorkFolder] = work.string();
    for (int n : {24, 25}) St().LangText[n] = "T" + std::to_string(n);
    input = fx.dir.Write("msg.txt", "hello").string();
  }
  std::size_t WorkFiles() const {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(work), fs::directory_iterator()));
  }
  // Declared before work and input, whose paths lie inside the folder it owns.
  test::StateFixture fx;
  fs::path work;
  std::string input;
};

TEST_F(HopFile, PlainLayerIsTheResultAndTheKeptPathInTheWorkFolder) {
  // The folder goes in empty and comes back as the work folder from the state. Since nothing is
  // encrypted, the plain layer is itself the result, and keep names the same file.
  std::string err = "untouched", folder, keep;
  std::string out =
      BuildCpunkHop(input, "r@x.org", "Anon-To: a@b.org\r\n", "", 0, "", err, folder, keep, 0);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(folder, work.string());
  EXPECT_EQ(keep, out);
  EXPECT_EQ(fs::path(out).parent_path(), work);
  EXPECT_EQ(fs::path(out).extension(), ".tmj");
  EXPECT_EQ(ReadFile(out), "::\r\nAnon-To: a@b.org\r\n\r\nhello\r\n");
  EXPECT_EQ(ReadFile(input), "hello");
  EXPECT_EQ(err, "untouched");
  // The layer holds readable text, so only the owner may read or write it. The mask removes the
  // file type bits from the mode.
  struct stat st {};
  ASSERT_EQ(::stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(HopFile, RefusesSilentlyWithoutDirectivesRemailerOrInput) {
  struct Row {
    const char* name;
    std::string input, remailer, directives;
  };
  const Row rows[] = {{"no directives", input, "r@x.org", ""},
                      {"no remailer", input, "", "D: 1\r\n"},
                      {"missing input", (work / "gone.txt").string(), "r@x.org", "D: 1\r\n"}};
  // The empty return value is the only sign of refusal: err keeps its old content and no file is
  // started.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string err = "untouched", folder, keep = "x";
    EXPECT_EQ(
        BuildCpunkHop(row.input, row.remailer, row.directives, "", 0, "", err, folder, keep, 0),
        "");
    EXPECT_EQ(err, "untouched");
    EXPECT_EQ(WorkFiles(), 0u);
  }
}

TEST_F(HopFile, AFolderThatCannotBeWrittenReportsAndLeavesNothing) {
  // A folder that is passed in is used as it stands and is not created. The message is text 25, a
  // line end and a reason, hence more than the five characters of "T25\r\n".
  std::string err, folder = (fx.dir.path() / "missing").string(), keep = "x";
  EXPECT_EQ(BuildCpunkHop(input, "r@x.org", "D: 1\r\n", "", 0, "", err, folder, keep, 0), "");
  EXPECT_EQ(err.rfind("T25\r\n", 0), 0u) << err;
  EXPECT_GT(err.size(), 5u);
  EXPECT_EQ(keep, "");
}

// Outer spaces and brackets are normalised to one bracketed address, which gpg matches exactly and
// not as part of a longer one. Text that could pass for an option, a second word or a second line
// gives an empty result, and the caller must then not encrypt.
TEST(RemailerRecipientText, IsOneExactAddressOrNothing) {
  EXPECT_EQ(RemailerRecipient("r@x.org"), "<r@x.org>");
  EXPECT_EQ(RemailerRecipient(" <r@x.org> "), "<r@x.org>");
  for (const char* bad : {"", "r@x.org -o out", "-r@x.org", "r@x.org\n", "a@b'; id", "<>"})
    EXPECT_EQ(RemailerRecipient(bad), "") << bad;
}

// ---- encrypted layers, both PGP back ends ----

class EncryptedHop : public test::PgpOpsTest,
                     public ::testing::WithParamInterface<test::PgpBackEnd> {
 protected:
  void SetUp() override {
    UseBackEnd(GetParam());
    for (int n : {24, 25}) St().LangText[n] = "T" + std::to_string(n);
    input = Plain("msg.txt", "hello\r\n");
  }
  // The files of the work folder, less the output a failed pgp command line left for the
  // DOS error window.
  std::size_t WorkFiles() const {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(work))
      n += e.path().string() != St().pgp.DosErrorFile;
    return n;
  }
  // The plain text gpg finds in the remailer's home for an encrypted layer.
  test::GpgRun Peel(const std::string& layer) {
    // gpg gets only the armored message, so the layer's own two header lines are checked and cut
    // off first. The home keys are made active again after the run with the remailer's keys, so
    // that later steps work on the sender's side.
    const std::string head = "::\r\nEncrypted: PGP\r\n\r\n";
    std::string bytes = ReadFile(layer);
    EXPECT_EQ(bytes.rfind(head + "-----BEGIN PGP MESSAGE-----\r\n", 0), 0u) << bytes.substr(0, 80);
    auto r = keys.remote->Gpg({"--decrypt"}, bytes.substr(head.size()));
    keys.home->Activate();
    return r;
  }
  std::string input;
};

TEST_P(EncryptedHop, DecryptsToThePlainLayerAndLeavesNoPlainCopy) {
  std::string err = "untouched", folder, keep;
  std::string out = BuildCpunkHop(input, "remailer@x.org", "Anon-To: a@b.org\r\n", "", 1, "", err,
                                  folder, keep, 0);
  ASSERT_FALSE(out.empty()) << err;
  EXPECT_EQ(err, "untouched");
  EXPECT_EQ(keep, "");
  // The plain layer has to exist for a while to be encrypted, so the count shows that it was
  // removed again.
  EXPECT_EQ(WorkFiles(), 1u);  // the encrypted layer alone
  auto r = Peel(out);
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(r.out, "::\r\nAnon-To: a@b.org\r\n\r\nhello\r\n");
  EXPECT_EQ(ReadFile(input), "hello\r\n");
}

TEST_P(EncryptedHop, KeepsThePlainLayerWhenAsked) {
  // The old content of keep is replaced by the path of the plain layer, a second file beside the
  // encrypted one. Decrypting the result must give that file byte for byte, including the cut mark
  // that the Encrypt-Key line brings.
  std::string err, folder, keep = "yes";
  std::string out =
      BuildCpunkHop(input, "remailer@x.org", "Encrypt-Key: k\r\n", "", 1, "", err, folder, keep, 1);
  ASSERT_FALSE(out.empty()) << err;
  ASSERT_NE(keep, out);
  EXPECT_EQ(ReadFile(keep), "::\r\nEncrypt-Key: k\r\n\r\nhello\r\n\r\n**\r\n\r\n");
  EXPECT_EQ(Peel(out).out, ReadFile(keep));
}

TEST_P(EncryptedHop, AFailedEncryptionLeavesNoPlainLayer) {
  // No key, a key of a longer address only, and a text that would be taken for two words.
  for (const char* remailer : {"nobody@x.org", "mailer@x.org", "remailer@x.org -o x"}) {
    SCOPED_TRACE(remailer);
    std::string err, folder, keep = "yes";
    EXPECT_EQ(BuildCpunkHop(input, remailer, "D: 1\r\n", "", 1, "", err, folder, keep, 0), "");
    // After the remailer, the PGP layer's reason when it was asked at all.
    const std::string head = std::string("T24: ") + remailer;
    // An address with a space is refused before PGP is asked, so no reason follows the remailer.
    // The other two get as far as the key search and carry text 164 after it.
    if (std::string(remailer).find(' ') != std::string::npos) {
      EXPECT_EQ(err, head);
    } else {
      EXPECT_EQ(err.rfind(head + "\r\nT164", 0), 0u) << err;
    }
    EXPECT_EQ(keep, "");
    // Neither the plain layer nor a partly written result may stay behind on failure.
    EXPECT_EQ(WorkFiles(), 0u);
  }
  dosErrors.clear();
}

// Runs each test above once per back end, so both have to show the same results and the same
// messages.
INSTANTIATE_TEST_SUITE_P(BackEnds, EncryptedHop,
                         ::testing::Values(test::PgpBackEnd::Library, test::PgpBackEnd::Program),
                         [](const auto& info) { return test::BackEndName(info.param); });

}  // namespace
}  // namespace zvl
