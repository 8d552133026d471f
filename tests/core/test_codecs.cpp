/*
 * Checks the encoders and decoders in three ways: against fixed vectors, against each other in a
 * round trip, and against base64, uuencode and Python run through the shell. Where a codec also
 * has a stream form, its output must equal that of the string form. NetCode1 offers the same
 * codecs through fields in the shared state, where the action decides whether a field holds a path
 * or the data itself. The machine needs those outside tools, since a failing command fails the
 * test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "core/codecs.h"
#include "core/netcode.h"
#include "core/state.h"
#include "core/util_text.h"
#include "support/state_fixture.h"
#include "support/temp_dir.h"

namespace zvl {
namespace {

// An escape is exactly two hex digits, so =3Db gives "=b". What is neither an escape nor a soft
// break stays as it was, even an equals sign at the very end.
TEST(QuotedPrintable, Decodes) {
  struct Case {
    const char* name;
    std::string in, out;
  } cases[] = {
      {"hex either case", "Caf=E9 =e9", "Caf\xE9 \xE9"},
      {"soft break CRLF", "abc=\r\ndef", "abcdef"},
      {"soft break LF", "abc=\ndef", "abcdef"},
      {"hard breaks kept", "a\r\nb", "a\r\nb"},
      {"bad sequences kept", "=G1 =4", "=G1 =4"},
      {"lone equals at end", "x=", "x="},
      {"encoded equals", "a=3Db", "a=b"},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeQuotedPrintable(c.in), c.out) << c.name;
}

TEST(Latin1ToUtf8, EncodesHighBytes) {
  // 0xE9 splits into its top two bits, 3, and its low six, 0x29: 0xC0 + 3 = 0xC3 and 0x80 + 0x29 =
  // 0xA9.
  EXPECT_EQ(Latin1ToUtf8("Caf\xE9"), "Caf\xC3\xA9");
  EXPECT_EQ(Latin1ToUtf8("plain"), "plain");
}

// The decoded word is cut at its first CR or LF, so it cannot add a line to what it is put into:
// "b=0Dc" gives "b". If nothing stands before the CR, the word is left encoded. Other control
// characters are dropped, but a TAB becomes a blank.
TEST(DecodeHeaderWords, FirstIsoQWordOnlyAndOneLineWithoutControls) {
  struct {
    const char* name;
    const char* in;
    const char* out;
  } cases[] = {
      {"lower-case prefix", "=?iso-8859-1?q?Caf=E9_au_lait?=", "Caf\xC3\xA9 au lait"},
      {"second word stays", "Re: =?ISO-8859-1?Q?=E0?= and =?ISO-8859-1?Q?=E9?=",
       "Re: \xC3\xA0 and =?ISO-8859-1?Q?=E9?="},
      {"base64 form stays", "=?ISO-8859-1?B?Q2Fm6Q==?=", "=?ISO-8859-1?B?Q2Fm6Q==?="},
      {"other charset stays", "=?UTF-8?Q?Caf=C3=A9?=", "=?UTF-8?Q?Caf=C3=A9?="},
      {"unterminated", "=?ISO-8859-1?Q?unterminated", "=?ISO-8859-1?Q?unterminated"},
      {"nothing before CR", "x =?ISO-8859-1?Q?=0D?= y", "x =?ISO-8859-1?Q?=0D?= y"},
      {"cut at LF", "=?ISO-8859-1?Q?hello=0A#TRUE#?=", "hello"},
      {"cut at CR", "a =?ISO-8859-1?Q?b=0Dc?= d", "a b d"},
      {"TAB is a blank", "=?ISO-8859-1?Q?x=09y?=", "x y"},
      {"controls dropped", "=?ISO-8859-1?Q?a=00b=04c=1Ad=7Fe=85f?=", "abcdef"},
      {"plain", "plain", "plain"},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeHeaderWords(c.in), c.out) << c.name;
}

}  // namespace
}  // namespace zvl

namespace zvl {
namespace {

// Runs a shell command line with `input` on its standard input; its standard output.
std::string Filter(const std::string& command, const std::string& input) {
  test::TempDir dir;
  const auto in = dir.Write("in", input);
  const auto out = dir / "out";
  // The parentheses make the redirections apply to a whole pipeline; without them the input would
  // go to its last command. The paths are put in single quotes for the shell.
  const std::string line = "(" + command + ") < '" + in.string() + "' > '" + out.string() + "'";
  EXPECT_EQ(std::system(line.c_str()), 0) << line;
  return dir.Read("out");
}

// Since 7 is odd, 256 consecutive steps reach all byte values, and i / 256 moves the next block on
// by one: index 0 gives 0, index 256 gives 1. The data thus does not repeat every 256 bytes.
std::string AllBytes(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>((i * 7 + i / 256) & 0xFF);
  return s;
}

// Three bytes become four characters, and a shorter last group is padded with equals signs. Even a
// short result ends in CR LF, but empty input gives no line at all.
TEST(Base64, EncodesTheStandardVectors) {
  struct Case {
    std::string in, out;
  } cases[] = {{"", ""},
               {"f", "Zg==\r\n"},
               {"fo", "Zm8=\r\n"},
               {"foo", "Zm9v\r\n"},
               {"foob", "Zm9vYg==\r\n"},
               {"fooba", "Zm9vYmE=\r\n"},
               {"foobar", "Zm9vYmFy\r\n"}};
  for (const auto& c : cases) EXPECT_EQ(EncodeBase64(c.in), c.out) << c.in;
}

TEST(Base64, LinesOf76AndRoundTripThroughCoreutils) {
  // 57 bytes fill a line exactly, 57 / 3 * 4 = 76 characters; 56 need padding to do so and 58
  // start a second line.
  for (std::size_t n : {56u, 57u, 58u, 114u, 1000u, 300000u}) {
    const std::string data = AllBytes(n);
    const std::string enc = EncodeBase64(data);
    std::size_t start = 0;
    while (start < enc.size()) {
      const std::size_t end = enc.find("\r\n", start);
      // Must stop the test: with npos, end + 2 would wrap round to 1 and the loop would never
      // finish.
      ASSERT_NE(end, std::string::npos);
      EXPECT_LE(end - start, 76u);
      start = end + 2;
    }
    std::istringstream in(data);
    std::ostringstream streamed;
    ASSERT_TRUE(EncodeBase64Stream(in, streamed));
    EXPECT_EQ(streamed.str(), enc) << n;
    // The CRs are removed because base64 -d ignores line feeds but not CRs. Comparing inside
    // EXPECT_TRUE keeps large binary strings out of a failure message.
    EXPECT_TRUE(Filter("tr -d '\\r' | base64 -d", enc) == data) << n;
  }
}

// The 76 characters include the equals sign of a soft break, so 80 letters split into 75 and 5. An
// escape after 74 letters would end at 77 and moves whole to the next line. Blanks are encoded
// before a line end or at the end of the text, where mail transport might strip them.
TEST(QuotedPrintable, EncodesByRfc2045) {
  struct Case {
    const char* name;
    std::string in, out;
  } cases[] = {
      {"plain text unchanged", "Hello\r\n", "Hello\r\n"},
      {"the RFC 2045 line, under 76 characters, unchanged",
       "Now's the time for all folk to come to the aid of their country.\r\n",
       "Now's the time for all folk to come to the aid of their country.\r\n"},
      {"equals and high bytes", "a=b caf\xE9\r\n", "a=3Db caf=E9\r\n"},
      {"blank before line end", "end \r\nx\t\r\n", "end=20\r\nx=09\r\n"},
      {"blank at the very end", "end ", "end=20"},
      {"inner blanks literal", "a b\tc", "a b\tc"},
      {"lone LF is a line end", "a\nb", "a\r\nb"},
      {"lone CR encoded", "a\rb", "a=0Db"},
      {"control byte", std::string("a\x01", 2), "a=01"},
      {"soft break at 76", std::string(80, 'x'),
       std::string(75, 'x') + "=\r\n" + std::string(5, 'x')},
      {"escape never split", std::string(74, 'x') + "\xFF", std::string(74, 'x') + "=\r\n=FF"},
  };
  for (const auto& c : cases) EXPECT_EQ(EncodeQuotedPrintable(c.in), c.out) << c.name;
}

TEST(QuotedPrintable, TheRfc2045SoftBreakExampleDecodesToOurLine) {
  const std::string line = "Now's the time for all folk to come to the aid of their country.";
  EXPECT_EQ(DecodeQuotedPrintable(
                "Now's the time =\r\nfor all folk to come to the aid of their country."),
            line);
  // The line has 64 characters; 30 dots make it 94, which forces the encoder to insert a soft
  // break.
  EXPECT_EQ(DecodeQuotedPrintable(EncodeQuotedPrintable(line + std::string(30, '.'))),
            line + std::string(30, '.'));
}

TEST(QuotedPrintable, RoundTripsThroughPythonQuopri) {
  // Mixes a blank and a TAB before line ends, a line too long for one row and all byte values.
  std::string text =
      "Line one \r\nCaf\xE9 = cost\t\r\n" + std::string(200, 'y') + "\r\n" + AllBytes(600);
  text = ReplaceAll(text, "\r", "");  // quopri sees LF line ends; ours become CR LF
  const std::string enc = EncodeQuotedPrintable(text);
  for (std::size_t s = 0, e; (e = enc.find("\r\n", s)) != std::string::npos; s = e + 2)
    EXPECT_LE(e - s, 76u);
  const std::string back = Filter(
      "python3 -c 'import sys,quopri; sys.stdout.buffer.write(quopri.decodestring("
      "sys.stdin.buffer.read().replace(b\"\\r\\n\", b\"\\n\")))'",
      enc);
  EXPECT_EQ(back, text);
  // Our decoder keeps CR LF, so the expected text has its line feeds widened, unlike the Python
  // comparison above.
  EXPECT_EQ(DecodeQuotedPrintable(enc), ReplaceAll(text, "\n", "\r\n"));
  std::istringstream in(text);
  std::ostringstream streamed;
  ASSERT_TRUE(EncodeQuotedPrintableStream(in, streamed));
  EXPECT_EQ(streamed.str(), enc);
}

// Split at CR LF, the output ends with the backquote line, "end" and an empty piece. The slice
// [1:-3] drops these and the begin line, leaving the data lines that a2b_uu takes one at a time.
TEST(UuEncode, DecodesWithPython) {
  const std::string data = AllBytes(100);
  const std::string enc = UuEncode(data, "file.bin");
  EXPECT_EQ(enc.substr(0, 20), "begin 644 file.bin\r\n");
  EXPECT_EQ(enc.substr(enc.size() - 10), "\r\n`\r\nend\r\n");
  EXPECT_EQ(
      Filter("python3 -c 'import sys,binascii; sys.stdout.buffer.write(b\"\".join("
             "binascii.a2b_uu(l) for l in sys.stdin.buffer.read().split(b\"\\r\\n\")[1:-3]))'",
             enc),
      data);
  std::istringstream in(data);
  std::ostringstream streamed;
  ASSERT_TRUE(UuEncodeStream(in, streamed, "file.bin"));
  EXPECT_EQ(streamed.str(), enc);
}

// Characters outside the alphabet are skipped before grouping. The unpadded "Yg" carries 12 bits:
// the first eight give "b" and the other four are dropped.
TEST(Base64, DecodesVectorsSkippingWhatIsNotTheAlphabet) {
  struct Case {
    const char* name;
    std::string in, out;
  } cases[] = {
      {"empty", "", ""},
      {"one byte, padded", "Zg==", "f"},
      {"two bytes, padded", "Zm8=", "fo"},
      {"unpadded tail", "Zm9vYg", "foob"},
      {"line breaks and blanks", "Zm9v\r\nYm Fy\n", "foobar"},
      {"stray characters", "Zm9v*YmFy!", "foobar"},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeBase64(c.in), c.out) << c.name;
}

// Pieces of the stream decoders are 1 MB: a group, a "=XX" or a soft break cut in two by a
// piece boundary must decode as if it were whole.
TEST(Decoders, StreamsAcrossPieceBoundariesMatchTheEncoders) {
  // The length leaves remainder 2 when divided by 3, so the shifts 0, 1 and 2 give remainders 2, 1
  // and 0 and cover both kinds of padding and none.
  const std::string data = AllBytes((1 << 20) + 4099);
  for (std::size_t shift = 0; shift < 3; ++shift) {
    const std::string part = data.substr(shift);
    std::istringstream b64(EncodeBase64(part)), qp(EncodeQuotedPrintable(part));
    std::ostringstream b64out, qpout;
    ASSERT_TRUE(DecodeBase64Stream(b64, b64out));
    ASSERT_TRUE(DecodeQuotedPrintableStream(qp, qpout));
    EXPECT_TRUE(b64out.str() == part) << "base64, shift " << shift;
    // Binary line feeds come back as CR LF line ends: compare with the one-piece decoder.
    EXPECT_TRUE(qpout.str() == DecodeQuotedPrintable(EncodeQuotedPrintable(part)))
        << "quoted-printable, shift " << shift;
  }
  // A "=" sequence right at the boundary.
  for (std::size_t pad : {1u << 20, (1u << 20) - 1, (1u << 20) - 2}) {
    // The first equals sign is at index pad - 1. The three values end the first piece after "=",
    // after "=4" and after "=41", the last leaving the soft break to start the second piece. The
    // tail decodes to "Ab".
    const std::string enc = std::string(pad - 1, 'a') + "=4" + "1=\r\nb";
    std::istringstream in(enc);
    std::ostringstream out;
    ASSERT_TRUE(DecodeQuotedPrintableStream(in, out));
    EXPECT_EQ(out.str(), DecodeQuotedPrintable(enc)) << pad;
  }
}

// In the hand-made data line the quote mark stands for length 2, as 34 - 32. "80" holds 24 and 16,
// giving 24 * 4 + 1 = 97, an "a", and a backquote counts as zero. Where trailing blanks were cut,
// the missing characters must count as zero too.
TEST(UuDecode, ReadsWhatUuencodeWrites) {
  const std::string data = AllBytes(1000);
  // sharutils' uuencode: 61-character lines, LF line ends, "begin 644 name".
  const std::string theirs = Filter("uuencode x.bin", data);
  std::string decoded, name;
  ASSERT_TRUE(UuDecode(theirs, decoded, &name));
  EXPECT_TRUE(decoded == data);
  EXPECT_EQ(name, "x.bin");
  ASSERT_TRUE(UuDecode(UuEncode(data, "my file.pdf"), decoded, &name));
  EXPECT_TRUE(decoded == data);
  EXPECT_EQ(name, "my file.pdf");
  // Encoders that cut the blanks at line ends; a begin line in capitals.
  ASSERT_TRUE(UuDecode("BEGIN 600 a\n\"80``\nEND\n", decoded));
  EXPECT_EQ(decoded, std::string("a\0", 2));
  ASSERT_TRUE(UuDecode("begin 644 b\n\"80\n`\nend\n", decoded));
  EXPECT_EQ(decoded, std::string("a\0", 2));
  EXPECT_FALSE(UuDecode("no begin line\n\"80``\nend\n", decoded));
}

// EncodedData is a path when decoding to a file and the encoded text itself when decoding to a
// string. For uuencode the target path goes into FileName and DecodedData is cleared, so the
// result of the previous round is not taken for a path.
TEST(NetCode1, DecodesFilesAndStringsAndLeavesNoOutputOnFailure) {
  test::StateFixture f;
  auto& nc = St().NetCode1;
  const auto out = (f.dir / "out").string();
  struct Case {
    int format;
    std::string encoded;
  } cases[] = {
      {netcode::f_Base64, "Zm9v\r\nYmFy\r\n"},
      {netcode::f_QuotedPrintable, "foo=\r\nb=61r"},
      {netcode::f_UUEncode, UuEncode("foobar", "x")},
  };
  for (const auto& c : cases) {
    nc.Format = c.format;
    nc.EncodedData = f.dir.Write("in", c.encoded).string();
    nc.DecodedData = c.format == netcode::f_UUEncode ? "" : out;
    nc.FileName = c.format == netcode::f_UUEncode ? out : "";
    nc.Action(netcode::a_DecodeToFile);
    EXPECT_EQ(f.dir.Read("out"), "foobar") << c.format;
    nc.EncodedData = c.encoded;
    nc.Action(netcode::a_DecodeToString);
    EXPECT_EQ(nc.DecodedData, "foobar") << c.format;
  }
  nc.Format = netcode::f_UUEncode;
  nc.EncodedData = f.dir.Write("in", "not uuencoded\r\n").string();
  EXPECT_THROW(nc.Action(netcode::a_DecodeToFile), NetCodeError);
  // The loop read "foobar" from this path, so the file has to be gone after the failed decode, not
  // merely left unwritten.
  EXPECT_FALSE(std::filesystem::exists(out));
}

// A blank is written as an underscore, so a real underscore must become =5F. Text that fits
// Latin-1 is converted to it first, hence one =E9 for the two UTF-8 bytes; otherwise the word
// stays UTF-8.
TEST(HeaderWordQ, EncodesAsTheDecisionsSay) {
  struct Case {
    const char* name;
    std::string in, out;
  } cases[] = {
      {"latin-1 from UTF-8", "caf\xC3\xA9", "=?ISO-8859-1?Q?caf=E9?="},
      {"bytes not UTF-8 are latin-1", "caf\xE9", "=?ISO-8859-1?Q?caf=E9?="},
      {"specials and blanks", "a b?c_d=e\tf", "=?ISO-8859-1?Q?a_b=3Fc=5Fd=3De=09f?="},
      {"wider than latin-1", "\xE2\x82\xAC 5", "=?UTF-8?Q?=E2=82=AC_5?="},
      {"empty", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(EncodeHeaderWordQ(c.in), c.out) << c.name;
}

// A word may have 75 characters, 12 of them its frame, which leaves 63, or seven euro signs. Forty
// signs therefore need at least six words. Each body is checked as UTF-8 by itself, because a sign
// cut in two would still look right once the pieces are joined.
TEST(HeaderWordQ, LongValuesBecomeSeveralWordsOfWholeCharacters) {
  std::string value;
  for (int i = 0; i < 40; ++i) value += "\xE2\x82\xAC";  // 40 euro signs, 9 characters each
  const std::string enc = EncodeHeaderWordQ(value);
  std::istringstream words(enc);
  std::string word, decoded;
  int count = 0;
  while (words >> word) {
    ++count;
    EXPECT_LE(word.size(), 75u);
    ASSERT_EQ(word.substr(0, 10), "=?UTF-8?Q?");
    ASSERT_EQ(word.substr(word.size() - 2), "?=");
    // Skips the 10 characters in front and the 2 at the end. The plain quoted-printable decoder is
    // enough here, as the value has no blanks that would show up as underscores.
    const std::string body = DecodeQuotedPrintable(word.substr(10, word.size() - 12));
    EXPECT_TRUE(IsValidUtf8(body)) << word;
    decoded += body;
  }
  EXPECT_GT(count, 1);
  EXPECT_EQ(decoded, value);
}

// The euro sign has no place in Latin-1, so its bytes stay as they are. Input that is not valid
// UTF-8 passes through unchanged under the Latin-1 label.
TEST(OutgoingCharset, ChoosesLatin1WhenEverythingFits) {
  EXPECT_EQ(ToOutgoingCharset("caf\xC3\xA9").bytes, "caf\xE9");
  EXPECT_EQ(ToOutgoingCharset("caf\xC3\xA9").charset, "ISO-8859-1");
  EXPECT_EQ(ToOutgoingCharset("\xE2\x82\xAC").charset, "UTF-8");
  EXPECT_EQ(ToOutgoingCharset("\xE2\x82\xAC").bytes, "\xE2\x82\xAC");
  EXPECT_EQ(ToOutgoingCharset("\xC0\xAF").bytes, "\xC0\xAF");  // overlong: not UTF-8
  EXPECT_EQ(ToOutgoingCharset("\xC0\xAF").charset, "ISO-8859-1");
}

TEST(NetCode1, EncodesFilesAndStringsUnderTheBusyFlag) {
  test::StateFixture f;
  const auto input = f.dir.Write("in.bin", "foobar");
  auto& nc = St().NetCode1;
  {
    // The busy flag is held for as long as this object lives, so the inner block ends before the
    // flag is checked again.
    EncoderLock lock;
    EXPECT_TRUE(St().EncoderBusy);
    nc.Format = netcode::f_Base64;
    nc.DecodedData = input.string();
    nc.EncodedData = (f.dir / "out.b64").string();
    nc.Action(netcode::a_EncodeToFile);
    EXPECT_EQ(f.dir.Read("out.b64"), "Zm9vYmFy\r\n");
    nc.Format = netcode::f_QuotedPrintable;
    nc.DecodedData = "x=y";
    nc.Action(netcode::a_EncodeToString);
    EXPECT_EQ(nc.EncodedData, "x=3Dy");
    // The source of the encode does not exist. The decode after it reads from out2, so it also
    // throws only if the failed encode left no file there.
    nc.DecodedData = (f.dir / "missing").string();
    nc.EncodedData = (f.dir / "out2").string();
    EXPECT_THROW(nc.Action(netcode::a_EncodeToFile), NetCodeError);
    EXPECT_THROW(nc.Action(netcode::a_DecodeToFile), NetCodeError);
  }
  EXPECT_FALSE(St().EncoderBusy);
}

}  // namespace
}  // namespace zvl
