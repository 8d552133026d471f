/*
 * Checks three helpers: one takes the bare address out of a name-and-address text, one copies a
 * file to a temporary file with CR LF line ends, and one tells binary from text. The first works
 * on its argument alone. The other two read files that the fixture writes to a temporary folder
 * and rely on shared state set beforehand: the work folder for the copies and the table of binary
 * characters.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "core/address_helpers.h"
#include "core/startup.h"
#include "core/state.h"
#include "platform/files.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;

TEST(ExtractAddress, FindsTheBareAddress) {
  struct Row {
    const char* name;
    const char* text;
    const char* expected;
  };
  // Quoted parts and comments have to go before the list is cut at a comma: in "Smith, J. @ home"
  // both the comma and the @ belong to the name. A dot counts only after the @, so j.s@localhost
  // gives nothing.
  const Row rows[] = {
      {"display name and angle brackets", "John Smith <john@example.com>", "john@example.com"},
      {"bare address", "john@example.com", "john@example.com"},
      {"comment after the address", "john@example.com (John Smith)", "john@example.com"},
      {"unclosed comment is cut to its first blank", "john@example.com (John Smith",
       "john@example.com"},
      {"unclosed comment without a blank runs to the end", "john@example.com (John",
       "john@example.com"},
      {"quoted name with a comma and an @", "\"Smith, J. @ home\" <js@example.org>",
       "js@example.org"},
      {"unclosed quote removes the rest", "jo@example.org \"Jo <x@y.z>", "jo@example.org"},
      {"list of two gives the first", "a@example.com, b@example.net", "a@example.com"},
      {"list without blanks", "a@example.com,b@example.net", "a@example.com"},
      {"angle brackets without blank", "Nym<nym@nym.example.net>", "nym@nym.example.net"},
      {"comment inside the address", "john(x)@example.com", "john@example.com"},
      {"no dot after the @", "John <john@localhost>", ""},
      {"dot only before the @", "j.s@localhost", ""},
      {"no @ at all", "John Smith", ""},
      {"empty", "", ""},
      {"key user name", "Remailer <remailer@xs4all.example> (pgp key)", "remailer@xs4all.example"},
  };
  for (const Row& r : rows) EXPECT_EQ(ExtractAddress(r.text), r.expected) << r.name;
}

class NormalizeTest : public ::testing::Test {
 protected:
  // `fx` is a member and so exists before this body runs. The work folder is kept apart from the
  // source files, so a listing of it shows nothing but copies.
  NormalizeTest() {
    fs::create_directory(fx.dir.path() / "work");
    St().PData[PD::WorkFolder] = (fx.dir.path() / "work").string();
  }
  std::string Convert(const std::string& bytes) {
    fs::path src = fx.dir.Write("source.txt", bytes);
    // Starts non-empty to prove that a successful call clears an old error.
    std::string error = "stale";
    std::string made = NormalizeToTempFile(src.string(), error, 0);
    EXPECT_EQ(error, "");
    EXPECT_FALSE(made.empty());
    std::string out;
    ReadFileBytes(made, out);
    fs::remove(made);
    return out;
  }
  test::StateFixture fx;
};

TEST_F(NormalizeTest, LineEndsBecomeCrLfAndNothingIsDropped) {
  const std::string edge(9999, 'x');  // the 10000th byte is the first of the pair
  struct Row {
    const char* name;
    std::string in, out;
  };
  // CR CR LF counts as one line end but CR LF CR LF as two. The Ctrl-Z row is split into two
  // literals because \x1ab would read the b as a hex digit, and it needs the explicit length 6
  // because of its NUL.
  const Row rows[] = {
      {"CR-only line ends", "a\rb\r", "a\r\nb\r\n"},
      {"LF-only line ends", "a\nb\nc", "a\r\nb\r\nc"},
      {"CRLF unchanged", "a\r\nb\r\n", "a\r\nb\r\n"},
      {"CRLF split across two chunks", edge + "\r\nnext", edge + "\r\nnext"},
      {"long line whose CRLF is split", std::string(9999, 'y') + "\r\n\r\n",
       std::string(9999, 'y') + "\r\n\r\n"},
      {"a lone CR in a line of a LF file ends the line", "one\rtwo\nthree\n",
       "one\r\ntwo\r\nthree\r\n"},
      {"CR CR LF is one line end", "a\r\r\nb", "a\r\nb"},
      {"Ctrl-Z and NUL become blanks, the rest stays",
       std::string("a\x1a"
                   "b\0c\n",
                   6) +
           "tail",
       "a b c\r\ntail"},
      {"empty source", "", ""},
  };
  for (const Row& r : rows) EXPECT_EQ(Convert(r.in), r.out) << r.name;
}

TEST_F(NormalizeTest, TheCopyIsPrivateAndFailuresLeaveNothing) {
  fs::path src = fx.dir.Write("source.txt", "text\n");
  std::string error;
  std::string made = NormalizeToTempFile(src.string(), error, 1);
  // An assertion, because the path is used in the lines that follow.
  ASSERT_FALSE(made.empty());
  EXPECT_EQ(fs::path(made).parent_path(), fx.dir.path() / "work");
  EXPECT_EQ(fs::path(made).extension(), ".tmj");
  EXPECT_EQ(fs::status(made).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  fs::remove(made);

  EXPECT_EQ(NormalizeToTempFile((fx.dir.path() / "missing").string(), error, 0), "");
  EXPECT_FALSE(error.empty());
  // The first copy was removed above, so a file found here would be a leftover of the failed call.
  EXPECT_TRUE(ListMatching(fx.dir.path() / "work", "*").empty());
}

TEST(HasBinaryContent, LooksAtTheFirst64KBOnly) {
  test::StateFixture fx;
  // The table must be filled before the first call, since the state starts fresh with the fixture.
  St().BinaryChars = MakeBinaryChars();
  const std::string plain(100 * 1024, 'a');
  EXPECT_FALSE(HasBinaryContent(fx.dir.Write("plain", plain).string()));
  std::string late = plain;
  // Offset 65536 is the first byte beyond 64 KB and goes unseen; 65535 below is the last one
  // examined.
  late[65536] = '\x80';
  EXPECT_FALSE(HasBinaryContent(fx.dir.Write("late", late).string()));
  std::string early = plain;
  early[65535] = '\xff';
  EXPECT_TRUE(HasBinaryContent(fx.dir.Write("early", early).string()));
  EXPECT_TRUE(HasBinaryContent(fx.dir.Write("ctrlz", "text\x1a more").string()));
  EXPECT_TRUE(HasBinaryContent(fx.dir.Write("nul", std::string("a\0b", 3)).string()));
  EXPECT_FALSE(HasBinaryContent(fx.dir.Write("empty", "").string()));
  // A file that cannot be read throws, which keeps it apart from an empty one, reported as not
  // binary.
  EXPECT_THROW(HasBinaryContent((fx.dir.path() / "missing").string()), std::system_error);
}

}  // namespace
}  // namespace zvl
