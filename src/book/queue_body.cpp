// The message stage of a queueing run: the text part, the MIME form and the message file with
// every part in it (encoded, encrypted or signed).
#include <filesystem>
#include <fstream>

#include "book/book_document.h"
#include "book/queue_parts.h"
#include "book/queue_pgp.h"
#include "book/queue_run.h"
#include "core/codecs.h"
#include "core/language.h"
#include "core/message_box.h"
#include "core/prompts.h"
#include "core/text_wrap.h"
#include "core/util.h"
#include "pgp/pgp_decrypt.h"

namespace zvl {

namespace {

bool BodyStartsWith(const std::string& s, const std::string& p) {
  // compare() limits the length to what s has, so a shorter s is simply unequal and nothing is
  // thrown.
  return s.compare(0, p.size(), p) == 0;
}

// Lines holding only "." become lines holding one blank, also two or more in a row.
StageOutcome FullStopLines(BookDocument& doc) {
  // A reference: the replacement changes the text in the book itself, not a copy for this run.
  std::string& text = doc.ActiveText();
  const std::string dotLine = "\r\n.\r\n";
  if (text.find(dotLine) == std::string::npos) return StageOutcome::Go;
  // In SMTP a line holding only "." ends the message. No sends the text as it is, Cancel ends the
  // run silently.
  const int answer = MsgBox(Lang(LangId::AskReplaceFullStopLines), mb::YesNoCancel | mb::Question,
                            Lang(LangId::RemailerWarning));
  if (answer == mb::Cancel) return StageOutcome::Silent;
  // Neighbouring matches share a line end, so in "\r\n.\r\n.\r\n" one pass can miss the second
  // dot. The loop repeats until none is left and must end, as the replacement contains no dot.
  if (answer == mb::Yes)
    while (text.find(dotLine) != std::string::npos) text = ReplaceAll(text, dotLine, "\r\n \r\n");
  return StageOutcome::Go;
}

bool HasEightBit(const std::string& text) {
  // unsigned char matters: where plain char is signed, bytes from 128 up would be negative and
  // fail the test.
  for (unsigned char c : text)
    if (c >= 128 || c == 0 || c == 26) return true;
  return false;
}

// Chooses the text's encoding. Encrypted text is "None", and so is signed text unless bk[17] asks
// for 8bit. Otherwise bk[16] forces quoted-printable, and bytes from 128 up bring it in when
// bk[17] is off: with both off, a text with byte 233 gives "MIME QP" and plain ASCII gives "None".
std::string TextMethod(const BookDocument& doc, const std::string& text) {
  const auto& bk = doc.BKData;
  const bool encrypt = !doc.cboEncrypt[0].empty();
  if (encrypt || !doc.cboEncrypt[1].empty())
    return bk[17] == "True" && !encrypt ? "MIME 8bit" : "None";
  const bool html = text.compare(0, 6, "<HTML>") == 0;
  if (bk[16] == "True" || (bk[17] != "True" && HasEightBit(text)))
    return html ? "MIME QP HTML" : "MIME QP";
  if (bk[17] == "True") return html ? "MIME 8bit HTML" : "MIME 8bit";
  return html ? "MIME 7bit HTML" : "None";
}

StageOutcome TextPart(QueueRun& run, BookDocument& doc) {
  std::string& text = doc.ActiveText();
  // Row 0 is left unfilled and PartLoop skips a row without a path. An empty text without
  // attachments still goes on, so the message has a part.
  if (text.empty() && run.AttachmentCount > 0) return StageOutcome::Go;
  doc.lblStat = Lang(LangId::PreparingMessageText);
  for (char& c : text)
    if (c == '\0' || c == '\x1A') c = ' ';
  int width = static_cast<int>(SafeVal(doc.BKData[2]));
  // A width of 0 becomes 32000, so only extremely long lines are wrapped.
  if (width == 0) width = 32000;
  const OutgoingText out = ToOutgoingCharset(text);
  PartRow& row = run.PartTable[0];
  std::string path = TempFileName(run.WorkFolder), err;
  // Without a temporary name nothing is written, and the empty path leads to the error below.
  row.Path = path.empty() ? "" : WrapTextToFile(out.bytes, width, err, "", path);
  if (row.Path.empty())
    return StageFailed(run, Lang(LangId::UnableWriteMessageTextFile) + "\r\n" + err);
  row.Method = TextMethod(doc, text);
  row.Charset = out.charset;
  // MimeForm reads this flag, so the text's method has to be settled before it runs.
  if (BodyStartsWith(row.Method, "MIME")) run.IsMime = true;
  row.EncryptKey = doc.cboEncrypt[0];
  row.SignKey = doc.cboEncrypt[1];
  // A key field whose part before three blanks is "-c" asks for conventional encryption. Such text
  // is not signed: the user is warned only if a signing key was chosen, and any answer but OK ends
  // the run silently.
  if (Lower(LeftOf(row.EncryptKey, "   ")) == "-c") {
    if (!row.SignKey.empty() && MsgBox(Lang(LangId::ConventionallyEncryptedTextNotSigned),
                                       mb::OKCancel | mb::Exclamation | mb::DefaultButton1,
                                       Lang(LangId::RemailerWarning)) != mb::OK)
      return StageOutcome::Silent;
    row.Method = "None";
    row.EncryptKey = kConventionalMark;
    row.SignKey.clear();
  }
  return StageOutcome::Go;
}

void MimeForm(QueueRun& run, BookDocument& doc) {
  doc.lblStat = Lang(LangId::BuildingMessage);
  if (!run.IsMime) return;
  // With attachments the message is multipart, and a non-empty Boundary tells WritePart and
  // PartLoop to write delimiters. Without them the text's own part header serves as the header of
  // the whole message.
  if (run.AttachmentCount > 0) {
    run.Boundary = "---------Next_Part--" + RandomName(12);
    run.MimeHeader = "Content-Type: multipart/mixed; boundary=\"" + run.Boundary + "\"\r\n";
  } else {
    run.MimeHeader = PartHeader(run.PartTable[0].Method, "", run.PartTable[0].Charset);
  }
}

void ExtraHeaders(QueueRun& run, const BookDocument& doc) {
  // Cleared first, so building again does not add the same lines twice.
  run.ExtraHeaders.clear();
  if (!Trim(doc.cboTo[1]).empty()) run.ExtraHeaders += "CC: " + Trim(doc.cboTo[1]) + "\r\n";
  if (!Trim(doc.cboTo[2]).empty()) run.ExtraHeaders += "Bcc: " + Trim(doc.cboTo[2]) + "\r\n";
  for (const auto& line : run.HeaderLines)
    if (!line.empty()) run.ExtraHeaders += line + "\r\n";
}

// The part loop's writer: the message file open for writing, removed when a part fails.
class MessageWriter {
 public:
  explicit MessageWriter(QueueRun& run)
      : run_(run), out_(run.MessageFile, std::ios::binary | std::ios::trunc) {}
  // Every early return from PartLoop passes here, so a half-written message file is removed unless
  // Keep was called.
  ~MessageWriter() {
    if (!kept_) Discard();
  }
  std::ofstream& out() { return out_; }
  bool Good() const { return static_cast<bool>(out_); }
  void Keep() {
    out_.close();
    kept_ = true;
  }
  void Discard() {
    // Closed before removal, because Windows does not delete a file that is held open this way.
    if (out_.is_open()) out_.close();
    std::error_code ec;
    std::filesystem::remove(run_.MessageFile, ec);
    kept_ = true;
  }

 private:
  QueueRun& run_;
  std::ofstream out_;
  bool kept_ = false;
};

std::string PartName(QueueRun& run, int r) {
  const PartRow& row = run.PartTable[r];
  const bool pgpName =
      r > 0 && (!row.EncryptKey.empty() || (!row.SignKey.empty() && row.Method == kOctetStream));
  if (!pgpName) return std::filesystem::path(row.Path).filename().string();
  // Each call uses up a number, so this may be called only once per part: with the count at 1 the
  // next name is "Attach2.pgp". The real file name of such an attachment is not put in the header.
  return "Attach" + std::to_string(++run.EncryptedAttachmentCount) + ".pgp";
}

StageOutcome WritePart(QueueRun& run, BookDocument& doc, MessageWriter& w, int r) {
  PartRow& row = run.PartTable[r];
  auto& out = w.out();
  if (r > 0) {
    out << "\r\n";
    doc.lblStat = Lang(LangId::Encoding) + " " + row.Path;
  }
  if (!run.Boundary.empty()) {
    out << "--" << run.Boundary << "\r\n"
        << PartHeader(row.Method, PartName(run, r), row.Charset) << "\r\n";
  } else if (r > 0) {
    out << "\r\n";
  }
  std::string content, errText;
  bool armour = false;
  // Either key sends the part through PGP, which yields the file to copy and whether it is
  // armoured; otherwise the part is only encoded.
  if (!row.EncryptKey.empty() || !row.SignKey.empty()) {
    if (PgpPartStep(run, doc, r, content, armour) == StageOutcome::Error)
      return StageOutcome::Error;
    errText = run.StageError;
  } else {
    // Only a method that encodes gets an output file. With no output name, content can be the
    // source file itself, which the clean-up below allows for.
    const std::string output = NeedsEncoding(row.Method) ? TempFileName(run.WorkFolder) : "";
    content = EncodeFile(row.Path, output, row.Method, errText);
    if (content.empty() && !output.empty() && errText.empty())
      errText = Lang(LangId::UnableEncodeAttachment);
  }
  if (content.empty()) return StageFailed(run, errText + "\r\n" + row.Path);
  // The inner block closes the input before the file is removed.
  bool copied;
  {
    std::ifstream in(content, std::ios::binary);
    copied = in && CopyArmorRewriteVersion(out, in, armour);
  }
  if (armour && !copied) {
    std::error_code ec;
    std::filesystem::remove(content, ec);
    return StageFailed(run, Lang(LangId::PgpOutputIncomplete) + "\r\n" + row.Path);
  }
  // The archive keeps readable text: for an encrypted body the file from before encryption,
  // otherwise the file that was sent.
  if (r == 0 && run.ArchiveType != 0) run.ArchiveBody = row.EncryptKey.empty() ? content : row.Path;
  // Deletes the temporary result, but not the file kept for the archive, nor an attachment sent
  // unencoded, where content is the user's own file.
  if (content != run.ArchiveBody && !(r > 0 && content == row.Path)) {
    std::error_code ec;
    std::filesystem::remove(content, ec);
  }
  return StageOutcome::Go;
}

StageOutcome PartLoop(QueueRun& run, BookDocument& doc) {
  run.MessageFile = TempFileName(run.WorkFolder);
  if (run.MessageFile.empty()) return StageFailed(run, Lang(LangId::UnableWriteMessageTextFile));
  MessageWriter w(run);
  const std::string& text = doc.ActiveText();
  // A text opening with a "::" block has that block encrypted with the rest, so a plain one is put
  // in front to tell the remailer that PGP data follows.
  if (text.compare(0, 4, "::\r\n") == 0 && !doc.cboEncrypt[0].empty() && !run.IsMime)
    w.out() << "::\r\nEncrypted: PGP\r\n\r\n";
  for (int r = 0; r <= run.AttachmentCount; ++r) {
    if (run.PartTable[r].Path.empty()) continue;
    const StageOutcome out = WritePart(run, doc, w, r);
    if (out != StageOutcome::Go) {
      // The passphrase is wiped on this way out too, not only after the last part.
      OverwriteSecret(run.SignPassphrase);
      return out;
    }
  }
  OverwriteSecret(run.SignPassphrase);
  if (!run.Boundary.empty()) w.out() << "\r\n--" << run.Boundary << "--\r\n";
  // Flushed before the test so that a failed write shows here. The length is read before Keep,
  // since a closed stream has no position to report.
  w.out().flush();
  if (!w.Good())
    return StageFailed(run, Lang(LangId::UnableWriteMessageTextFile) + "\r\n" + run.MessageFile);
  run.MessageLength = static_cast<long long>(w.out().tellp());
  w.Keep();
  return StageOutcome::Go;
}

}  // namespace

// Runs the steps in order and stops at the first that does not answer Go. A replay run ends after
// the full stop check and builds no file. TextPart precedes MimeForm, which needs row 0's method
// and charset, and MimeForm precedes PartLoop, which writes by the boundary.
StageOutcome BuildMessageFile(QueueRun& run, BookDocument& doc) {
  StageOutcome out = FullStopLines(doc);
  if (out != StageOutcome::Go || run.Mode == queuemode::Replay) return out;
  if ((out = AttachmentStep(run, doc)) != StageOutcome::Go) return out;
  if ((out = TextPart(run, doc)) != StageOutcome::Go) return out;
  MimeForm(run, doc);
  ExtraHeaders(run, doc);
  return PartLoop(run, doc);
}

}  // namespace zvl
