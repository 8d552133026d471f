/*
 * Checks how a book document becomes one message file and the MIME header lines that go with it.
 * The fixture writes attachments into a temporary folder and lists them in doc; BuildMessageFile
 * then fills run, and the tests read back the file, header, boundary and part table. Other tests
 * call a single step directly, with a QueueRun of their own or plain arguments. Answers to message
 * boxes have to be in ui before the call, because the boxes come up during it. Where the result is
 * MIME, several tests also let Python's email package parse the mail, as a check independent of
 * the literal expected bytes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "book/queue_parts.h"
#include "core/codecs.h"
#include "core/state.h"
#include "core/util_text.h"
#include "queue_fixture.h"
#include "support/system_python.h"

namespace zvl {
namespace {

using test::QueueFixture;

class QueueBody : public QueueFixture {
 protected:
  QueueBody() {
    run.WorkFolder = (dir / "work").string();
    // This folder starts empty, so a test can count what a finished build leaves behind in it.
    std::filesystem::create_directories(run.WorkFolder);
  }
  StageOutcome Build() { return BuildMessageFile(run, doc); }
  std::string Message() const {
    // Binary mode keeps each CR LF and each 8-bit byte as written, since the expected strings are
    // compared byte for byte.
    std::ifstream in(run.MessageFile, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void Attach(const std::string& name, const std::string& bytes, const std::string& choice) {
    const auto p = dir.Write(name, bytes);
    // A new entry goes before the last one, which stays as the empty end entry. The list must hold
    // at least one entry for end() - 1 to be valid, so tests that reset it assign {""}.
    doc.lstAttach.insert(doc.lstAttach.end() - 1, p.string() + "      Encode: " + choice);
  }
  // The whole mail as the later stages put it together.
  std::string Mail() const { return "MIME-Version: 1.0\r\n" + run.MimeHeader + "\r\n" + Message(); }
  // Mails parsed by Python's email package, all in one run: for each, one line per leaf part,
  // "type|charset|filename|hex of the decoded payload".
  std::vector<std::string> ParsedByPython(const std::vector<std::string>& mails) {
    std::string args;
    for (std::size_t i = 0; i < mails.size(); ++i)
      args += " '" + dir.Write("mail" + std::to_string(i) + ".eml", mails[i]).string() + "'";
    // Carriage returns are dropped from the payload, so expected values are written with LF alone.
    // Multipart containers are skipped, and a line with just "=" closes each mail; no part line
    // can look like that, as it always holds three bars.
    dir.Write("parse.py",
              "import sys,email\n"
              "for f in sys.argv[1:]:\n"
              "  m=email.message_from_bytes(open(f,'rb').read())\n"
              "  for p in m.walk():\n"
              "    if p.is_multipart(): continue\n"
              "    print('%s|%s|%s|%s'%(p.get_content_type(),p.get_content_charset(),"
              "p.get_filename(),p.get_payload(decode=True).replace(b'\\r',b'').hex()))\n"
              "  print('=')\n");
    const std::string cmd = std::string(test::kSystemPython) + " '" + (dir / "parse.py").string() +
                            "'" + args + " > '" + (dir / "parsed").string() + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    // Parsing starts with one empty element and each "=" opens another, so two mails give three
    // elements.
    std::vector<std::string> parsed(1);
    for (const std::string& line : SplitOn(dir.Read("parsed"), '\n')) {
      if (line == "=")
        parsed.emplace_back();
      else
        parsed.back() += line + "\n";
    }
    // Drops the surplus last element. If the script stopped early, the missing results become
    // empty strings and callers can still index one result per mail.
    parsed.resize(mails.size());
    return parsed;
  }
  std::string ParsedByPython() { return ParsedByPython({Mail()})[0]; }
  static std::string Hex(const std::string& bytes) {
    static const char* d = "0123456789abcdef";
    std::string h;
    // The loop variable is unsigned so that a byte such as E9 gives the indexes 14 and 9, hence
    // "e9"; as a signed char it would be negative and index outside the digits.
    for (unsigned char c : bytes) h += {d[c >> 4], d[c & 15]};
    return h;
  }
  QueueRun run;
};

TEST_F(QueueBody, TextMethodsAndSingleParts) {
  // The qp and eightBit texts go into BKData[16] and BKData[17]. With neither set, the text
  // decides: pure ASCII without the upper-case HTML tag needs no MIME header, while the two UTF-8
  // bytes C3 A9 fit latin-1 and go out as "=E9". The euro sign does not fit, so its three bytes
  // stay UTF-8.
  struct Case {
    const char* name;
    std::string text, qp, eightBit;
    std::string file, mimeHeader;
  } cases[] = {
      {"plain ASCII", "Hello\r\nWorld", "", "", "Hello\r\nWorld\r\n", ""},
      {"8-bit text as quoted-printable latin-1", "caf\xC3\xA9 =", "", "", "caf=E9 =3D\r\n",
       "Content-Type: text/plain; charset=ISO-8859-1\r\nContent-Transfer-Encoding: "
       "quoted-printable\r\n"},
      {"characters beyond latin-1 go as UTF-8", "\xE2\x82\xAC", "", "", "=E2=82=AC\r\n",
       "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: "
       "quoted-printable\r\n"},
      {"HTML tag", "<HTML>x</HTML>", "", "", "<HTML>x</HTML>\r\n",
       "Content-Type: text/html; charset=us-ascii\r\nContent-Transfer-Encoding: 7bit\r\n"},
      {"8-bit HTML", "<HTML>\xC3\xA9", "", "", "<HTML>=E9\r\n",
       "Content-Type: text/html; charset=ISO-8859-1\r\nContent-Transfer-Encoding: "
       "quoted-printable\r\n"},
      {"lower-case tag is not HTML", "<html>x", "", "", "<html>x\r\n", ""},
      {"8-bit option", "abc", "", "True", "abc\r\n",
       "Content-Type: text/plain; charset=ISO-8859-1\r\nContent-Transfer-Encoding: 8bit\r\n"},
      {"8-bit option HTML", "<HTML>\xC3\xA9", "", "True", "<HTML>\xE9\r\n",
       "Content-Type: text/html; charset=ISO-8859-1\r\nContent-Transfer-Encoding: 8bit\r\n"},
      {"QP option", "a=b", "True", "", "a=3Db\r\n",
       "Content-Type: text/plain; charset=ISO-8859-1\r\nContent-Transfer-Encoding: "
       "quoted-printable\r\n"},
      {"empty text without attachments", "", "", "", "\r\n", ""},
  };
  std::vector<std::string> mails, payloads, names;  // parsed by Python at the end, in one run
  for (const auto& c : cases) {
    // Rebuilds the member in place, so nothing of the previous case remains and Message() and
    // Mail(), which read this member, see the new run. The work folder is lost with the old run
    // and has to be set again.
    run.~QueueRun();
    new (&run) QueueRun();
    run.WorkFolder = (dir / "work").string();
    doc.rtbMessage = c.text;
    doc.BKData[16] = c.qp;
    doc.BKData[17] = c.eightBit;
    ASSERT_EQ(Build(), StageOutcome::Go) << c.name << ": " << run.ErrorText;
    EXPECT_EQ(Message(), c.file) << c.name;
    EXPECT_EQ(run.MimeHeader, c.mimeHeader) << c.name;
    EXPECT_EQ(run.MessageLength, static_cast<long long>(c.file.size())) << c.name;
    EXPECT_TRUE(run.Boundary.empty()) << c.name;
    if (!c.mimeHeader.empty()) {
      const bool qp = c.mimeHeader.find("quoted-printable") != std::string::npos;
      mails.push_back(Mail());
      // The expected payload is the expected file decoded, without carriage returns as in
      // parse.py: "caf=E9 =3D" and its line end become 636166e9203d0a.
      payloads.push_back(Hex(ReplaceAll(qp ? DecodeQuotedPrintable(c.file) : c.file, "\r", "")));
      names.push_back(c.name);
    }
  }
  const auto parsed = ParsedByPython(mails);
  // The bar in front and the line end behind make the whole payload match, not just the tail of a
  // longer one.
  for (std::size_t i = 0; i < mails.size(); ++i)
    EXPECT_NE(parsed[i].find("|" + payloads[i] + "\n"), std::string::npos)
        << names[i] << ": " << parsed[i];
}

TEST_F(QueueBody, MultipartPutsTheTextFirst) {
  doc.rtbMessage = "Hi";
  Attach("notes.txt", "plain\r\n", "Text Auto");
  Attach("photo.gif", "GIF89a\x01\x02", "MIME Auto");
  ASSERT_EQ(Build(), StageOutcome::Go) << run.ErrorText;
  const std::string& b = run.Boundary;
  // The boundary is a fixed start of 20 characters plus 12 more that the test leaves open, so the
  // expected texts below are built from the actual value.
  ASSERT_EQ(b.size(), 32u);
  EXPECT_EQ(b.substr(0, 20), "---------Next_Part--");
  EXPECT_EQ(run.MimeHeader, "Content-Type: multipart/mixed; boundary=\"" + b + "\"\r\n");
  // The text and the text attachment each end in their own CR LF, and a second CR LF precedes the
  // next delimiter. In MIME that second one belongs to the delimiter, not to the part, so without
  // it the part would lose its last line end.
  EXPECT_EQ(
      Message(),
      "--" + b +
          "\r\nContent-Type: text/plain; charset=us-ascii\r\nContent-Transfer-Encoding: "
          "7bit\r\n\r\n"
          "Hi\r\n"
          "\r\n--" +
          b +
          "\r\nContent-Type: text/plain; charset=us-ascii\r\nContent-Transfer-Encoding: "
          "7bit\r\n\r\n"
          "plain\r\n"
          "\r\n--" +
          b +
          "\r\nContent-Type: image/gif; name=\"photo.gif\"\r\nContent-Transfer-Encoding: base64\r\n"
          "Content-Disposition: attachment; filename=\"photo.gif\"\r\n\r\n"
          "R0lGODlhAQI=\r\n"
          "\r\n--" +
          b + "--\r\n");
  // The text was "Hi" without a line end; the parsed payload has one because the build adds it.
  // The attachment "plain" already had one and gets no second.
  EXPECT_EQ(ParsedByPython(), "text/plain|us-ascii|None|" + Hex("Hi\n") + "\n" +
                                  "text/plain|us-ascii|None|" + Hex("plain\n") + "\n" +
                                  "image/gif|None|photo.gif|" + Hex("GIF89a\x01\x02") + "\n");
  EXPECT_TRUE(std::filesystem::exists(dir / "notes.txt"));  // an attachment's own file stays
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(run.WorkFolder), {}),
            1);  // only the message
}

TEST_F(QueueBody, EmptyTextWithAnAttachmentHasNoTextPart) {
  // The length is given because the first byte is zero, and a plain literal would end there as an
  // empty string.
  Attach("data.bin", std::string("\x00\xFF\x10", 3), "Base64");
  ASSERT_EQ(Build(), StageOutcome::Go) << run.ErrorText;
  const std::string& b = run.Boundary;
  EXPECT_TRUE(run.PartTable[0].Path.empty());
  // Without a text part the file begins with the CR LF of the first delimiter. The bytes 00 FF 10
  // split into the 6-bit values 0, 15, 60 and 16, which base64 writes as "AP8Q".
  EXPECT_EQ(Message(), "\r\n--" + b +
                           "\r\nContent-Type: application/octet-stream; name=\"data.bin\"\r\n"
                           "Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment; "
                           "filename=\"data.bin\"\r\n\r\n"
                           "AP8Q\r\n\r\n--" +
                           b + "--\r\n");
  EXPECT_EQ(ParsedByPython(), "application/octet-stream|None|data.bin|00ff10\n");
}

TEST_F(QueueBody, PlainMessageWithUuencodedAttachment) {
  doc.rtbMessage = "Hi";
  Attach("a.bin", "abc", "UUEncode");
  ASSERT_EQ(Build(), StageOutcome::Go) << run.ErrorText;
  EXPECT_FALSE(run.IsMime);
  // A uuencoded attachment does not make the message MIME; it follows the text after two blank
  // lines. "#" is the line length 3 plus 32, and "abc" gives the values 24, 22, 9 and 35, each
  // plus 32: "86)C". The lone backquote is the line of length zero.
  EXPECT_EQ(Message(), "Hi\r\n\r\n\r\nbegin 644 a.bin\r\n#86)C\r\n`\r\nend\r\n");
}

TEST_F(QueueBody, AttachmentMethods) {
  // The chosen word is only a request. Signing without encrypting turns Base64 or UUEncode of
  // plain ASCII into "None", but a file with the byte E9 keeps base64. Encrypting turns UUEncode
  // into base64, and an unknown word falls back to the choice by extension.
  struct Case {
    const char* name;
    std::string file, content, choice;
    int encrypt, sign;
    std::string method;
  } cases[] = {
      {"Base64 gif", "photo.gif", "GIF", "Base64", 0, 0, "MIME base64 image/gif"},
      {"Base64 text", "notes.txt", "text", "Base64", 0, 0, kOctetStream},
      {"Text Auto zip", "a.zip", "PK", "Text Auto", 0, 0, "MIME QP"},
      {"Text Auto htm", "page.htm", "<p>", "Text Auto", 0, 0, "MIME 7bit HTML"},
      {"Text None plain", "n.txt", "x", "Text None", 0, 0, "None"},
      {"Text None 8-bit", "n.txt", "\xE9", "Text None", 0, 0, "MIME 8bit"},
      {"Text None 8-bit html", "n.html", "\xE9", "Text None", 0, 0, "MIME 8bit HTML"},
      {"Text 8Bit", "n.txt", "x", "Text 8Bit", 0, 0, "MIME 8bit"},
      {"Text QP html", "n.htm", "x", "Text QP", 0, 0, "MIME QP HTML"},
      {"Text HTML plain", "n.txt", "x", "Text HTML", 0, 0, "MIME 7bit HTML"},
      {"Text HTML binary", "n.txt", "\xE9", "Text HTML", 0, 0, "MIME QP HTML"},
      {"UUEncode", "n.gif", "x", "UUEncode", 0, 0, "UUE"},
      {"unknown word is auto", "n.wav", "x", "Whatever", 0, 0, "MIME base64 audio/wav"},
      {"sign only plain Text 8Bit", "n.txt", "x", "Text 8Bit", 0, 1, "MIME 7bit"},
      {"sign only plain Base64", "n.txt", "x", "Base64", 0, 1, "None"},
      {"sign only plain UUEncode", "n.txt", "x", "UUEncode", 0, 1, "None"},
      {"sign only 8-bit Text Auto", "n.txt", "\xE9", "Text Auto", 0, 1, "MIME 8bit"},
      {"sign only 8-bit Base64", "n.txt", "\xE9", "Base64", 0, 1, kOctetStream},
      {"encrypted UUEncode", "n.txt", "x", "UUEncode", 1, 0, kOctetStream},
      {"PGP Conv", "n.txt", "x", "PGP Conv", 0, 0, kOctetStream},
  };
  for (const auto& c : cases) {
    // The list is reset for each case so that its one attachment lands in PartTable[1]; entry 0
    // belongs to the message text.
    doc.lstAttach = {""};
    Attach(c.file, c.content, c.choice);
    doc.chkEncrypt = {c.encrypt, c.sign};
    doc.cboEncrypt = {c.encrypt ? "0x1234 Someone" : "", c.sign ? "0x5678 Me" : ""};
    QueueRun r;
    ASSERT_EQ(AttachmentStep(r, doc), StageOutcome::Go) << c.name;
    EXPECT_EQ(r.PartTable[1].Method, c.method) << c.name;
    // "PGP Conv" sets the conventional mark by itself, with neither check box on and no key
    // chosen.
    EXPECT_EQ(r.PartTable[1].EncryptKey, c.choice == "PGP Conv" ? kConventionalMark
                                         : c.encrypt            ? "0x1234 Someone"
                                                                : "")
        << c.name;
    EXPECT_EQ(r.PartTable[1].SignKey, c.sign ? "0x5678 Me" : "") << c.name;
  }
}

TEST_F(QueueBody, TextAttachmentsKeepTheirBytesAndNameTheirCharset) {
  doc.rtbMessage = "Hi";
  // Unlike the message text, which is converted, an attachment keeps its bytes and the charset is
  // named after them. C3 A9 is valid UTF-8; a lone E9 before CR LF is not and is called
  // ISO-8859-1.
  Attach("utf8.txt", "caf\xC3\xA9\r\n", "Text 8Bit");
  Attach("latin.txt", "caf\xE9\r\n", "Text QP");
  ASSERT_EQ(Build(), StageOutcome::Go) << run.ErrorText;
  const std::string msg = Message();
  EXPECT_NE(msg.find("charset=UTF-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\ncaf\xC3\xA9\r\n"),
            std::string::npos);
  EXPECT_NE(
      msg.find(
          "charset=ISO-8859-1\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\ncaf=E9\r\n"),
      std::string::npos);
  EXPECT_EQ(ParsedByPython(), "text/plain|us-ascii|None|" + Hex("Hi\n") + "\n" +
                                  "text/plain|utf-8|None|" + Hex("caf\xC3\xA9\n") + "\n" +
                                  "text/plain|iso-8859-1|None|" + Hex("caf\xE9\n") + "\n");
}

TEST_F(QueueBody, AttachmentStepRefusals) {
  doc.lstAttach = {"no marker here", ""};
  QueueRun a;
  EXPECT_EQ(AttachmentStep(a, doc), StageOutcome::Error);
  EXPECT_EQ(a.ErrorText, "L153");
  // Three blanks before the marker instead of the six that Attach writes; the path in the error
  // text still comes out without them.
  doc.lstAttach = {Path("missing.txt") + "   Encode: Base64", ""};
  QueueRun b;
  EXPECT_EQ(AttachmentStep(b, doc), StageOutcome::Error);
  EXPECT_EQ(b.ErrorText, "L66\r\n" + Path("missing.txt"));
  doc.lstAttach = {""};
  Attach("n.txt", "x", "PGP Conv");
  doc.chkEncrypt = {1, 1};
  doc.cboEncrypt = {"", "0x5678 Me"};
  ui.msgBoxAnswers = {mb::OK, mb::Cancel};  // no Encrypt key: OK; PGP Conv while signing: Cancel
  QueueRun c;
  // An answer of Cancel ends the step as Silent, not as Error: the user has already seen a box, so
  // there is no further one to show.
  EXPECT_EQ(AttachmentStep(c, doc), StageOutcome::Silent);
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[0], "L151");
  EXPECT_EQ(Boxes()[1], "L193\r\r" + Path("n.txt"));
  // With an OK/Cancel box the second button is Cancel, so pressing Enter without reading does not
  // go on.
  EXPECT_EQ(ui.asked[1].style, mb::OKCancel | mb::Exclamation | mb::DefaultButton2);
}

TEST_F(QueueBody, ConventionalEncryptFieldMakesAttachmentsConventional) {
  Attach("n.txt", "x", "Text Auto");
  doc.chkEncrypt = {1, 1};
  // The blanks at both ends are trimmed in the document itself, while those inside stay. A key was
  // chosen for signing too, yet the part ends up with the conventional mark and no sign key.
  doc.cboEncrypt = {" -c   [ Conventional Encryption ] ", "0x5678 Me"};
  QueueRun r;
  ASSERT_EQ(AttachmentStep(r, doc), StageOutcome::Go);
  EXPECT_EQ(doc.cboEncrypt[0], "-c   [ Conventional Encryption ]");
  EXPECT_EQ(r.PartTable[1].EncryptKey, kConventionalMark);
  EXPECT_TRUE(r.PartTable[1].SignKey.empty());
}

TEST_F(QueueBody, SubjectGetsTheAttachmentName) {
  doc.BKData[19] = "True";
  Attach("notes.txt", "x", "Text Auto");
  for (const auto& [subject, expected] : std::vector<std::pair<std::string, std::string>>{
           {"Report", "Report - notes.txt"}, {"", "notes.txt"}}) {
    QueueRun r;
    r.Subject = subject;
    ASSERT_EQ(AttachmentStep(r, doc), StageOutcome::Go);
    EXPECT_EQ(r.Subject, expected);
  }
  // The list now holds two attachments, and with more than one the subject is left as it is.
  Attach("more.txt", "x", "Text Auto");
  QueueRun two;
  two.Subject = "Report";
  AttachmentStep(two, doc);
  EXPECT_EQ(two.Subject, "Report");
}

TEST_F(QueueFixture, MethodByExtension) {
  // The extension is compared without regard to case and settles the type for pictures, sound and
  // video. For text and HTML the content counts too: E9 in an HTML file means quoted-printable,
  // and a zero byte in a .txt file makes it binary.
  struct Case {
    std::string name, content, method;
  } cases[] = {
      {"a.JPG", "", "MIME base64 image/jpeg"},
      {"a.jpeg", "", "MIME base64 image/jpeg"},
      {"a.gif", "", "MIME base64 image/gif"},
      {"a.tif", "", "MIME base64 image/tiff"},
      {"a.aiff", "", "MIME base64 audio/aiff"},
      {"a.avi", "", "MIME base64 video/avi"},
      {"a.exe", "", kOctetStream},
      {"a.txt", "text", "MIME 7bit"},
      {"a.htm", "<p>", "MIME 7bit HTML"},
      {"a.html", "\xE9", "MIME QP HTML"},
      {"noext", "\xE9", kOctetStream},
      {"a.txt", std::string(1, '\0'), kOctetStream},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MethodByExtension(dir.Write(c.name, c.content).string()), c.method) << c.name;
}

TEST_F(QueueFixture, PartHeaderLinesForEachMethod) {
  // For "None" the extension picks HTML or plain text, and a 7bit part says us-ascii whatever
  // charset is passed. Of a path just the last component is named. In a name, quotes and
  // backslashes get a backslash, and CR and LF each become a blank; a raw line end would start a
  // new header line.
  struct Case {
    std::string method, file, charset, header;
  } cases[] = {
      {"None", "x.HTML", "",
       "Content-Type: text/html; charset=us-ascii\r\nContent-Transfer-Encoding: 7bit\r\n"},
      {"None", "x.txt", "",
       "Content-Type: text/plain; charset=us-ascii\r\nContent-Transfer-Encoding: 7bit\r\n"},
      {"MIME 8bit", "", "UTF-8",
       "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: 8bit\r\n"},
      {"MIME 7bit", "", "UTF-8",
       "Content-Type: text/plain; charset=us-ascii\r\nContent-Transfer-Encoding: 7bit\r\n"},
      {"UUE", "/d/f.bin", "",
       "Content-Type: application/octet-stream; name=\"f.bin\"\r\nContent-Transfer-Encoding: "
       "x-uuencode\r\n"
       "Content-Disposition: attachment; filename=\"f.bin\"\r\n"},
      {"MIME base64 image/gif", "", "",
       "Content-Type: image/gif\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: "
       "attachment\r\n"},
      {kOctetStream, "a\"b\\c\r\nd.bin", "",
       "Content-Type: application/octet-stream; name=\"a\\\"b\\\\c  "
       "d.bin\"\r\nContent-Transfer-Encoding: base64\r\n"
       "Content-Disposition: attachment; filename=\"a\\\"b\\\\c  d.bin\"\r\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PartHeader(c.method, c.file, c.charset), c.header) << c.method << " " << c.file;
}

TEST_F(QueueBody, EncodeFileFailuresClearTheBusyFlag) {
  const std::string out = (dir / "work" / "out.tmj").string();
  std::string err;
  // Failure is reported by an empty result plus a text in err. EncoderBusy is shared program
  // state, so each way out has to clear it, and a half-written output file must not stay.
  EXPECT_EQ(EncodeFile(Path("missing"), out, "MIME QP", err), "");
  EXPECT_EQ(err.substr(0, 5), "L158\r");
  EXPECT_FALSE(St().EncoderBusy);
  EXPECT_FALSE(std::filesystem::exists(out));
  err.clear();
  // An existing but empty input counts as a failure as well.
  EXPECT_EQ(EncodeFile(dir.Write("empty", "").string(), out, kOctetStream, err), "");
  EXPECT_EQ(err, "L158\r\nL217");
  EXPECT_FALSE(St().EncoderBusy);
  EXPECT_FALSE(std::filesystem::exists(out));
  // The input's own path comes back, so a caller that deletes encoded files must not take this
  // result for a temporary one.
  EXPECT_EQ(EncodeFile(Path("x"), out, "MIME 8bit HTML", err), Path("x"));  // nothing to encode
}

TEST_F(QueueBody, FullStopLines) {
  // In SMTP a line holding a single full stop ends the mail, hence the question. Two such lines in
  // a row share the CR LF between them, so one pass that consumes it would miss the second. The
  // search needs a CR LF on both sides, which the first and last lines lack.
  struct Case {
    const char* name;
    std::string text;
    int answer;
    StageOutcome outcome;
    std::string after;
    bool asked;
  } cases[] = {
      {"yes replaces two in a row", "a\r\n.\r\n.\r\nb", mb::Yes, StageOutcome::Go,
       "a\r\n \r\n \r\nb", true},
      {"no keeps the text", "a\r\n.\r\nb", mb::No, StageOutcome::Go, "a\r\n.\r\nb", true},
      {"cancel is silent", "a\r\n.\r\nb", mb::Cancel, StageOutcome::Silent, "a\r\n.\r\nb", true},
      {"first and last lines are not found", ".\r\nb\r\n.", mb::Yes, StageOutcome::Go,
       ".\r\nb\r\n.", false},
  };
  for (const auto& c : cases) {
    ui.asked.clear();
    ui.msgBoxAnswers = {c.answer};
    doc.rtbMessage = c.text;
    QueueRun r;
    r.Mode = queuemode::Replay;  // the only step of the stage a replay runs
    EXPECT_EQ(BuildMessageFile(r, doc), c.outcome) << c.name;
    EXPECT_EQ(doc.rtbMessage, c.after) << c.name;
    EXPECT_EQ(!ui.asked.empty(), c.asked) << c.name;
    if (c.asked) {
      EXPECT_EQ(ui.asked[0].style, mb::YesNoCancel | mb::Question) << c.name;
    }
  }
}

TEST_F(QueueBody, ExtraHeadersAndWrapping) {
  doc.rtbMessage = "one two three four";
  // With a width of 10, "one two three" would take 13 characters and breaks after "two", while
  // "three four" takes exactly 10 and stays whole.
  doc.BKData[2] = "10";
  doc.cboTo = {"x@y.example", " cc@y.example ", ""};
  // The empty entry must not reach the header, where a blank line would end it. In the same way
  // the empty third recipient gives no CC line, and the first recipient is not repeated there.
  run.HeaderLines = {"X-A: b", "", "X-C: d"};
  ASSERT_EQ(Build(), StageOutcome::Go);
  EXPECT_EQ(run.ExtraHeaders, "CC: cc@y.example\r\nX-A: b\r\nX-C: d\r\n");
  EXPECT_EQ(Message(), "one two\r\nthree four\r\n");
}

}  // namespace
}  // namespace zvl
