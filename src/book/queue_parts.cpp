/*
 * Turns the attachment lines of a book window into rows of the run's PartTable, and turns those
 * rows' methods into MIME headers and encoded files. AttachmentStep picks a method string for each
 * attachment and stores it in a row. PartHeader, NeedsEncoding and EncodeFile later read the same
 * string by its prefix and its words, so a new spelling of a method has to be understood by all
 * three. Encoding goes through one NetCode object shared by the program, which is why it runs
 * under a lock.
 */
#include "book/queue_parts.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "book/book_document.h"
#include "core/address_helpers.h"
#include "core/codecs.h"
#include "core/language.h"
#include "core/message_box.h"
#include "core/netcode.h"
#include "core/util.h"

namespace zvl {

namespace {

// A string shorter than the prefix compares unequal, so callers need no length check.
bool PartStartsWith(const std::string& s, const std::string& p) {
  return s.compare(0, p.size(), p) == 0;
}
bool Contains(const std::string& s, const std::string& p) { return s.find(p) != std::string::npos; }

// The name after the last "/": a "\\" is part of a Linux file name.
std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExtensionOf(const std::string& path) {
  // The dot is sought in the base name only, so a dot in a folder name does not count: "/a.b/file"
  // has no extension, and "x.tar.GZ" gives "gz".
  const std::string name = BaseName(path);
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? "" : Lower(name.substr(dot + 1));
}

// A file name inside a quoted-string.
std::string QuotedName(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"' || c == '\\') out += '\\';
    // A raw line break in the name would end the header line early.
    out += (c == '\r' || c == '\n') ? ' ' : c;
  }
  return out + "\"";
}

// The charset of an 8-bit or quoted-printable text attachment: its bytes are sent unchanged,
// so it is UTF-8 only when the file is well-formed UTF-8 with bytes above 127.
std::string AttachmentCharset(const std::string& path, const std::string& method) {
  // The other methods return here without the file being read.
  if (!PartStartsWith(method, "MIME 8bit") && !PartStartsWith(method, "MIME QP")) return "";
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  bool high = false;
  // The loop variable is unsigned because a plain char may be signed, and then no byte would
  // compare as 128 or more.
  for (unsigned char c : bytes) high = high || c >= 128;
  return high && IsValidUtf8(bytes) ? "UTF-8" : "";
}

// Joins the user's choice with what the extension and content suggest, keeping the suggested
// method where it already fits. For an "a.html" with binary content the suggestion is "MIME QP
// HTML": "Text QP" keeps it, "Text 8Bit" gives "MIME 8bit HTML" and "Base64" gives kOctetStream. A
// choice not listed here gets the suggestion itself.
std::string ByChoice(const std::string& choice, const std::string& path) {
  if (choice == "UUEncode") return "UUE";
  if (choice == "PGP Conv") return kOctetStream;
  const std::string autoMethod = MethodByExtension(path);
  const bool seven = PartStartsWith(autoMethod, "MIME 7bit"),
             qp = PartStartsWith(autoMethod, "MIME QP");
  const bool html = Contains(autoMethod, "HTML");
  if (choice == "Text Auto") return seven || qp ? autoMethod : "MIME QP";
  if (choice == "Text None") return seven ? "None" : html ? "MIME 8bit HTML" : "MIME 8bit";
  if (choice == "Text 8Bit") return html ? "MIME 8bit HTML" : "MIME 8bit";
  if (choice == "Text QP") return qp ? autoMethod : html ? "MIME QP HTML" : "MIME QP";
  if (choice == "Text HTML") return seven ? "MIME 7bit HTML" : "MIME QP HTML";
  if (choice == "Base64")
    return PartStartsWith(autoMethod, "MIME base64") ? autoMethod : kOctetStream;
  return autoMethod;
}

// The method of a part that is signed but not encrypted. "MIME 8bit" for binary content matters
// later: SignatureOnly clear-signs such a part instead of making binary output.
std::string SignOnlyMethod(const std::string& choice, const std::string& path) {
  if (HasBinaryContent(path))
    return choice == "Text 8Bit" || choice == "Text Auto" ? "MIME 8bit" : kOctetStream;
  const bool text = choice == "MIME Auto" || choice == "Text Auto" || choice == "Text 8Bit" ||
                    choice == "Text QP";
  return text ? "MIME 7bit" : "None";
}

bool Warn(const std::string& text) {
  // Cancel is the default button, and an answer other than OK counts as a refusal.
  return MsgBox(text, mb::OKCancel | mb::Exclamation | mb::DefaultButton2,
                Lang(LangId::RemailerWarning)) == mb::OK;
}

}  // namespace

std::string MethodByExtension(const std::string& path) {
  const std::string ext = ExtensionOf(path);
  if (ext == "jpg" || ext == "jpeg") return "MIME base64 image/jpeg";
  if (ext == "gif") return "MIME base64 image/gif";
  if (ext == "tiff" || ext == "tif") return "MIME base64 image/tiff";
  if (ext == "basic" || ext == "aiff" || ext == "wav") return "MIME base64 audio/" + ext;
  if (ext == "mpeg" || ext == "avi") return "MIME base64 video/" + ext;
  if (ext == "zip" || ext == "exe" || ext == "com") return kOctetStream;
  const bool html = ext == "html" || ext == "htm";
  // The content is examined only when the extension has not settled the method. A "notes.txt"
  // gives "MIME 7bit" when it has no binary content and kOctetStream when it has.
  if (!HasBinaryContent(path)) return html ? "MIME 7bit HTML" : "MIME 7bit";
  return html ? "MIME QP HTML" : kOctetStream;
}

std::string PartHeader(const std::string& method, const std::string& fileName,
                       const std::string& charset) {
  std::string m = method;
  // "None" has no header form of its own, so such a part is described as 7-bit text, or as HTML by
  // its extension.
  if (m == "None") {
    const std::string ext = ExtensionOf(fileName);
    m = ext == "htm" || ext == "html" ? "MIME 7bit HTML" : "MIME 7bit";
  }
  if (PartStartsWith(m, "MIME 7bit") || PartStartsWith(m, "MIME 8bit") ||
      PartStartsWith(m, "MIME QP")) {
    // A 7-bit part is us-ascii whatever charset the caller passes.
    const std::string cs = Contains(m, "7bit") ? "us-ascii"
                           : charset.empty()   ? "ISO-8859-1"
                                               : charset;
    const std::string subtype = Contains(m, "HTML") ? "html" : "plain";
    // Skips the five characters of "MIME " and takes four: "MIME 8bit HTML" gives "8bit".
    const std::string encoding = Contains(m, "QP") ? "quoted-printable" : m.substr(5, 4);
    return "Content-Type: text/" + subtype + "; charset=" + cs + "\r\n" +
           "Content-Transfer-Encoding: " + encoding + "\r\n";
  }
  std::string encoding, type;
  if (PartStartsWith(m, "MIME base64")) {
    encoding = "base64";
    // "MIME base64 " is 12 characters long, so "MIME base64 image/gif" leaves "image/gif".
    type = m.size() > 12 ? m.substr(12) : "";
  } else if (PartStartsWith(m, "UUE")) {
    encoding = "x-uuencode";
    type = "application/octet-stream";
  }
  std::string name, filename;
  if (!fileName.empty()) {
    const std::string quoted = QuotedName(BaseName(fileName));
    name = "; name=" + quoted;
    filename = "; filename=" + quoted;
  }
  return "Content-Type: " + type + name + "\r\n" + "Content-Transfer-Encoding: " + encoding +
         "\r\n" + "Content-Disposition: attachment" + filename + "\r\n";
}

bool NeedsEncoding(const std::string& method) {
  if (method == "None") return false;
  // Matches "MIME ", one digit, then "bit": in "MIME 7bit HTML" the digit is at index 5 and "bit"
  // at 6 to 8. The size test keeps these index reads inside the string.
  const bool bitMethod = method.size() >= 9 && PartStartsWith(method, "MIME ") &&
                         method[5] >= '0' && method[5] <= '9' && method.compare(6, 3, "bit") == 0;
  return !bitMethod;
}

std::string EncodeFile(const std::string& input, const std::string& output,
                       const std::string& method, std::string& errText) {
  if (!NeedsEncoding(method)) return input;
  std::string description;
  {
    // The settings and the Action call must stay under one lock, or another user of the shared
    // encoder could change them in between. The inner block ends the lock before the output file
    // is checked.
    EncoderLock lock;
    NetCode& nc = St().NetCode1;
    // Base64 is the starting value; the two tests below replace it for quoted-printable and
    // uuencode.
    nc.Format = netcode::f_Base64;
    if (Contains(method, "MIME QP")) nc.Format = netcode::f_QuotedPrintable;
    if (method == "UUE") nc.Format = netcode::f_UUEncode;
    nc.FileName = BaseName(input);
    nc.DecodedData = input;
    nc.EncodedData = output;
    try {
      nc.Action(netcode::a_EncodeToFile);
    } catch (const std::exception& e) {
      // The text is kept rather than the exception passed on, so that the common failure path
      // below can remove a partly written output.
      description = e.what();
    }
  }
  std::error_code ec;
  const bool exists = std::filesystem::is_regular_file(output, ec);
  const auto size = exists ? std::filesystem::file_size(output, ec) : 0;
  // Success needs all three: no exception, a regular output file, and at least one byte in it.
  if (description.empty() && exists && size > 0) return output;
  if (description.empty() && exists) description = Lang(LangId::EncodedFileEmpty);
  errText = Lang(LangId::UnableEncodeAttachment) + "\r\n" + description;
  std::filesystem::remove(output, ec);
  return "";
}

StageOutcome AttachmentStep(QueueRun& run, BookDocument& doc) {
  run.AttachmentCount = doc.AttachmentCount();
  // One row more than there are attachments, because row 0 belongs to the message text; attachment
  // i is in row i.
  run.PartTable.assign(run.AttachmentCount + 1, PartRow{});
  doc.cboEncrypt[0] = Trim(doc.cboEncrypt[0]);
  doc.cboEncrypt[1] = Trim(doc.cboEncrypt[1]);
  if (run.AttachmentCount == 0) return StageOutcome::Go;
  doc.lblStat = Lang(LangId::PreparingAttachments);
  // A ticked option without a key stops the run unless the user accepts the warning; the option
  // then counts as off below. The text is found by adding k, so the two language entries must stay
  // next to each other.
  for (int k = 0; k < 2; ++k)
    if (doc.chkEncrypt[k] == 1 && doc.cboEncrypt[k].empty() &&
        !Warn(Lang(LangId::AttachmentKeyMissingFirst + k)))
      return StageOutcome::Silent;
  const bool encrypting = doc.chkEncrypt[0] == 1 && !doc.cboEncrypt[0].empty();
  const bool signing = doc.chkEncrypt[1] == 1 && !doc.cboEncrypt[1].empty();
  for (int i = 1; i <= run.AttachmentCount; ++i) {
    const std::string& line = doc.lstAttach[i - 1];
    const std::size_t p = line.find(" Encode: ");
    if (p == std::string::npos)
      return run.ErrorText = Lang(LangId::AttachmentLineNoEncoding), StageOutcome::Error;
    std::string path = Trim(line.substr(0, p));
    if (SafeDir(path).empty() || !std::filesystem::is_regular_file(path))
      return run.ErrorText = Lang(LangId::FileNotFound) + "\r\n" + path, StageOutcome::Error;
    // The marker " Encode: " is 9 characters long: "/tmp/a.zip Encode: Base64" gives the path
    // "/tmp/a.zip" and the choice "Base64".
    const std::string choice = Trim(line.substr(p + 9));
    std::string method;
    bool conventional = false;
    // The user's choice decides the method in full only for "PGP Conv" or when no PGP option is
    // active. With encryption the choice is ignored and the part is binary data; with signing
    // alone SignOnlyMethod weighs it.
    if (choice == "PGP Conv" || (!encrypting && !signing)) {
      method = ByChoice(choice, path);
      conventional = choice == "PGP Conv";
      // A conventionally encrypted row gets no SignKey below, so the user has to agree to an
      // unsigned attachment.
      if (conventional && signing &&
          !Warn(Lang(LangId::ConventionalAttachmentNotSigned) + "\r\r" + path))
        return StageOutcome::Silent;
    } else if (encrypting) {
      method = kOctetStream;
      conventional = Lower(LeftOf(doc.cboEncrypt[0], " ")) == "-c";
    } else {
      method = SignOnlyMethod(choice, path);
    }
    // One MIME attachment is enough to make the whole message MIME; "None" and "UUE" leave the
    // flag as it was.
    if (PartStartsWith(method, "MIME")) run.IsMime = true;
    // This comes after the method is chosen, so the extension of the original path decides the
    // method, while the row holds the short path.
    if (SafeVal(St().PData[PD::PgpBackEnd]) == 0 && !ShortPathName(path).empty())
      path = ShortPathName(path);
    PartRow& row = run.PartTable[i];
    row.Path = path;
    row.Method = method;
    row.Charset = AttachmentCharset(path, method);
    if (conventional) {
      row.EncryptKey = kConventionalMark;
    } else {
      if (encrypting) row.EncryptKey = doc.cboEncrypt[0];
      if (signing) row.SignKey = doc.cboEncrypt[1];
    }
  }
  // Needs the filled table. The name is added only for a single attachment that is not encrypted,
  // since the subject would show it in the clear: "Hello" with "/tmp/a.zip" becomes "Hello -
  // a.zip".
  if (doc.BKData[19] == "True" && run.AttachmentCount == 1 && run.PartTable[1].EncryptKey.empty())
    run.Subject += (run.Subject.empty() ? "" : " - ") + BaseName(run.PartTable[1].Path);
  return StageOutcome::Go;
}

}  // namespace zvl
