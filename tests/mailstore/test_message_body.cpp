/*
 * Checks how RenderBody turns a message body into the text of the pane and a list of attachments,
 * and how SafeAttachmentName reduces a sender's file name to something usable. Render wraps a
 * string in a stream and returns both results together. The table compares pane text and
 * attachment names; the single tests compare positions, types and the raw mode. Positions are byte
 * offsets into the body, so the line ends in the inputs matter.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "core/codecs.h"
#include "mailstore/message_body.h"

namespace zvl {
namespace {

// Passed in as an option and expected word for word in front of raw parts, so the cases do not
// depend on a language text.
const std::string kNotice = "!!! NOT TEXT !!!\r\n";

// Holds both results of one call, since the text is returned and the attachments come back through
// an argument.
struct Rendered {
  std::string text;
  std::vector<AttachmentEntry> attachments;
};

Rendered Render(const std::string& body, const MimeHeaders& head, bool raw = false) {
  std::istringstream in(body);
  Rendered r;
  r.text = RenderBody(in, head, {raw, true, kNotice}, r.attachments);
  return r;
}

// The cast keeps the low eight bits of i * 37, so i = 7 gives 259 and is stored as 3. As 37 is
// odd, the bytes do not repeat within the first 256, which gives varied binary data.
std::string Uu(std::size_t bytes, const std::string& name) {
  std::string data;
  for (std::size_t i = 0; i < bytes; ++i) data += static_cast<char>(i * 37);
  return UuEncode(data, name);
}

// One row of the table, filled by position: headers and body go in, pane text and attachment names
// are expected out.
struct Case {
  const char* name;
  MimeHeaders head;
  std::string body;
  std::string text;                 // the pane text expected
  std::vector<std::string> listed;  // names of the attachments listed
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class RenderBodyCase : public ::testing::TestWithParam<Case> {};

TEST_P(RenderBodyCase, ShowsAndLists) {
  const Case& c = GetParam();
  const Rendered r = Render(c.body, c.head);
  EXPECT_EQ(r.text, c.text);
  std::vector<std::string> names;
  // Only names are compared here; offsets and encodings have tests of their own below.
  for (const auto& a : r.attachments) names.push_back(a.Name);
  EXPECT_EQ(names, c.listed);
}

// The three fields are content type, transfer encoding and disposition.
const MimeHeaders kMixed{"multipart/mixed; boundary=\"b1\"", "", ""};
// Uuencode packs 45 bytes into 60 characters and puts a length character in front, hence 61. The
// 100 bytes fill two such lines and leave 10 for a shorter last one, which must not keep the block
// from being recognised.
const std::string kUu61 = Uu(100, "x.bin");  // lines of 61 characters

// A uuencode block is lifted out only if its line lengths fit and an "end" line closes it; blocks
// that fail either test stay in the text unchanged. In multiparts the text before the first
// delimiter is hidden, and if the delimiter is never found nothing is shown at all. Parts that
// cannot be shown as text appear raw, with their own headers behind the notice, whereas a
// single-part message/partial is shown without it. HTML and text marked as an attachment are
// listed, under "Attachment" if no name is given.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, RenderBodyCase,
    ::testing::Values(
        Case{"quoted-printable Latin-1 text decoded for the pane",
             {"text/plain; charset=\"ISO-8859-1\"", "quoted-printable", ""},
             "caf=E9 ok=\r\njoined\r\n",
             "caf\xC3\xA9 okjoined\r\n",
             {}},
        Case{"bytes that are not UTF-8 converted",
             {"", "", ""},
             "caf\xE9\r\n",
             "caf\xC3\xA9\r\n",
             {}},
        Case{"uuencode block of 61-character lines lifted out",
             {},
             "before\r\n" + kUu61 + "after\r\n",
             "before\r\nafter\r\n",
             {"x.bin"}},
        Case{"uuencode block of 50-character lines stays",
             {},
             "begin 644 y\r\n" + std::string(50, 'M') + "\r\n" + std::string(50, 'M') +
                 "\r\nend\r\n",
             "begin 644 y\r\n" + std::string(50, 'M') + "\r\n" + std::string(50, 'M') +
                 "\r\nend\r\n",
             {}},
        Case{"uuencode block of lines of two lengths stays",
             {},
             "begin 644 y\r\n" + std::string(61, 'M') + "\r\n" + std::string(60, 'M') +
                 "\r\nend\r\n",
             "begin 644 y\r\n" + std::string(61, 'M') + "\r\n" + std::string(60, 'M') +
                 "\r\nend\r\n",
             {}},
        Case{"uuencode block without end stays",
             {},
             "begin 644 y\r\n" + std::string(61, 'M') + "\r\n" + std::string(61, 'M') + "\r\n",
             "begin 644 y\r\n" + std::string(61, 'M') + "\r\n" + std::string(61, 'M') + "\r\n",
             {}},
        Case{"preamble hidden, epilogue after an empty line without its blank lines",
             kMixed,
             "preamble\r\n--b1\r\nContent-Type: text/plain\r\n\r\nHello\r\n--b1--\r\n\r\n  "
             "\r\nepi\r\n\r\n",
             "Hello\r\n\r\nepi\r\n",
             {}},
        Case{"unquoted boundary gives the same delimiter",
             {"multipart/mixed; boundary=b1", "", ""},
             "--b1\r\nContent-Type: text/plain\r\n\r\nHello\r\n--b1--\r\n",
             "Hello\r\n",
             {}},
        Case{"delimiter never found: nothing shown", kMixed, "text\r\n--other\r\n", "", {}},
        Case{"multipart without boundary shown as plain text",
             {"multipart/mixed", "", ""},
             "--b1\r\nx\r\n",
             "--b1\r\nx\r\n",
             {}},
        Case{"binary part shown raw with its headers after the notice",
             kMixed,
             "--b1\r\nContent-Type: application/x\r\nContent-Transfer-Encoding: "
             "binary\r\n\r\nZZ\r\n--b1--\r\n",
             kNotice +
                 "Content-Type: application/x\r\nContent-Transfer-Encoding: binary\r\n\r\nZZ\r\n",
             {}},
        Case{"part without a Content-Type first shown raw after the notice",
             kMixed,
             "--b1\r\nContent-Transfer-Encoding: 7bit\r\nContent-Type: "
             "text/plain\r\n\r\nZZ\r\n--b1--\r\n",
             kNotice + "Content-Transfer-Encoding: 7bit\r\nContent-Type: text/plain\r\n\r\nZZ\r\n",
             {}},
        Case{"single-part message/partial shown raw without notice",
             {"message/partial; id=\"x\"; number=1", "", ""},
             "piece\r\n",
             "piece\r\n",
             {}},
        Case{"PGP/MIME shows the armoured block",
             {"multipart/encrypted; protocol=\"application/pgp-encrypted\"; boundary=\"b1\"", "",
              ""},
             "--b1\r\nContent-Type: application/pgp-encrypted\r\n\r\nVersion: 1\r\n\r\n--b1\r\n"
             "Content-Type: application/octet-stream\r\n\r\n-----BEGIN PGP MESSAGE-----\r\nabc\r\n"
             "-----END PGP MESSAGE-----\r\n--b1--\r\n",
             "-----BEGIN PGP MESSAGE-----\r\nabc\r\n-----END PGP MESSAGE-----\r\n",
             {}},
        Case{"text/plain attachment and text/html listed, folded header read",
             kMixed,
             "--b1\r\nContent-Type: text/plain\r\nContent-Disposition: "
             "attachment;\r\n\tfilename=\"n.txt\"\r\n\r\n"
             "t\r\n--b1\r\nContent-Type: text/html\r\n\r\n<b>x</b>\r\n--b1--\r\n",
             "",
             {"n.txt", "Attachment"}},
        Case{
            "quoted-printable part that decodes to nothing shown raw",
            kMixed,
            "--b1\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: "
            "base64\r\n\r\n!!\r\n--b1--\r\n",
            kNotice + "Content-Type: text/plain\r\nContent-Transfer-Encoding: base64\r\n\r\n!!\r\n",
            {}}));

TEST(RenderBody, AttachmentPositionsBoundTheDataWithoutTheDelimitersLineBreak) {
  // Twelve bytes, whose last two are an empty line belonging to the data. They must not be
  // mistaken for the line break of the delimiter.
  const std::string data = "\x01\x02\r\nline\r\n\r\n";  // 8bit, ends with an empty line
  const std::string body =
      "--b1\r\nContent-Type: application/octet-stream; name=a.bin\r\n"
      "Content-Transfer-Encoding: 8bit\r\n\r\n" +
      data + "\r\n--b1--\r\n";
  const Rendered r = Render(body, kMixed);
  ASSERT_EQ(r.attachments.size(), 1u);
  const auto& a = r.attachments[0];
  // StartPos is the first byte of the data and EndPos the one just behind it, so the difference is
  // the length, here 12.
  EXPECT_EQ(body.substr(a.StartPos, a.EndPos - a.StartPos), data);
  EXPECT_EQ(a.Encoding, "8bit");
  // A part at the end of a file without a closing delimiter keeps every byte.
  const Rendered single = Render("abc\r\n", {"application/octet-stream", "8bit", ""});
  ASSERT_EQ(single.attachments.size(), 1u);
  // "abc" and its line break make 5 bytes. No delimiter follows, so the final line break is part
  // of the data.
  EXPECT_EQ(single.attachments[0].EndPos, 5);
}

TEST(RenderBody, RawKeepsTheTextOutAndStillListsAttachments) {
  // Raw mode leaves the pane text to others, but the body must still be scanned or the attachments
  // would be missing from the list.
  const Rendered r = Render("hi\r\n" + kUu61, {}, true);
  EXPECT_EQ(r.text, "");
  ASSERT_EQ(r.attachments.size(), 1u);
  // A uuencode block has no MIME headers of its own, so the type and encoding are fixed names.
  EXPECT_EQ(r.attachments[0].ContentType, "UUEncode");
  EXPECT_EQ(r.attachments[0].Encoding, "x-uuencode");
}

TEST(SafeAttachmentName, KeepsOnlyTheLastPartWithoutControlCharacters) {
  // Both slash and backslash separate folders, whatever the platform, so "C:\a\b.pdf" gives
  // "b.pdf". Control characters are removed: without its escape byte the colour code is left as
  // the plain text "[31m". If nothing remains, or only "." or "..", the name becomes "Attachment",
  // so the result cannot stand for a directory.
  const std::pair<std::string, std::string> cases[] = {
      {"../../x.sh", "x.sh"},   {"C:\\a\\b.pdf", "b.pdf"},
      {"..", "Attachment"},     {".", "Attachment"},
      {"dir/", "Attachment"},   {"plain.txt", "plain.txt"},
      {"a\r\nb.txt", "ab.txt"}, {"\x1B[31mred\x7F.txt", "[31mred.txt"},
      {"\t\n", "Attachment"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(SafeAttachmentName(in), out) << in;
}

}  // namespace
}  // namespace zvl
