/*
 * Walks a message body line by line and turns it into pane text plus a list of attachments given
 * as byte ranges. Run treats the body as plain text, as one typed part, or as multipart, where
 * NextPart finds each delimiter and ShowPart then handles the part. ShowPart decodes or copies
 * inline text, lists other data by its offsets, and hands what it cannot treat to Fallback, which
 * shows the stored bytes. All of them share one stream through StreamLines, so each step must
 * leave the position where the next one expects it, in front of the next delimiter line.
 */
#include "mailstore/message_body.h"

#include <cctype>
#include <stdexcept>

#include "core/codecs.h"
#include "core/util_text.h"

namespace zvl {

namespace {

// `prefix` must be given in lower case, because only `text` is lowered before the comparison; the
// same holds for `what` in ContainsNoCase.
bool StartsNoCase(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && Lower(text.substr(0, prefix.size())) == prefix;
}

bool ContainsNoCase(const std::string& text, const std::string& what) {
  return Lower(text).find(what) != std::string::npos;
}

std::string BeforeSemicolon(const std::string& value) { return Trim(LeftOf(value, ";")); }

bool LabelledLatin1(const std::string& contentType) {
  const std::string cs = Lower(HeaderParameter(contentType, "charset"));
  return cs == "iso-8859-1" || cs == "iso8859-1" || cs == "latin1";
}

// The lines of a stream with their byte positions; CR LF or LF ended.
class StreamLines {
 public:
  explicit StreamLines(std::istream& in) : in_(in) {
    // A state flag left by earlier reading would make tellg fail, so it is cleared before the size
    // is measured and the caller's position restored.
    in_.clear();
    const auto here = in_.tellg();
    in_.seekg(0, std::ios::end);
    size_ = in_.tellg();
    in_.seekg(here);
    if (!in_ || here < 0 || size_ < 0) throw std::runtime_error("cannot read the message file");
  }
  bool Next(std::string& line) {
    at_ = Here();
    if (at_ >= size_ || !std::getline(in_, line)) return false;
    // After such a line the eof flag would make tellg return -1. Clearing it and moving to the end
    // makes Here() equal size_, so AtEnd() holds.
    if (in_.eof()) {  // a last line without a line break
      in_.clear();
      in_.seekg(0, std::ios::end);
    }
    if (in_.bad()) throw std::runtime_error("cannot read the message file");
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // For "abc" with CR LF read at offset 100, contentEnd_ is 103 while Here() is already 105.
    contentEnd_ = at_ + static_cast<std::int64_t>(line.size());
    return true;
  }
  std::int64_t Here() { return static_cast<std::int64_t>(in_.tellg()); }
  std::int64_t At() const { return at_; }                  // start of the line read last
  std::int64_t ContentEnd() const { return contentEnd_; }  // its end before the line break
  std::int64_t Size() const { return size_; }
  bool AtEnd() { return Here() >= size_; }
  void Unread() { SeekTo(at_); }
  void SeekTo(std::int64_t pos) {
    in_.clear();
    in_.seekg(pos);
  }
  // The bytes between two positions; the stream is left after them.
  std::string Slice(std::int64_t from, std::int64_t to) {
    std::string out;
    if (to <= from) return out;
    out.resize(static_cast<std::size_t>(to - from));
    SeekTo(from);
    in_.read(out.data(), static_cast<std::streamsize>(out.size()));
    out.resize(static_cast<std::size_t>(in_.gcount()));
    if (in_.bad()) throw std::runtime_error("cannot read the message file");
    in_.clear();
    return out;
  }

 private:
  std::istream& in_;
  std::int64_t size_ = 0;
  std::int64_t at_ = 0;
  std::int64_t contentEnd_ = 0;
};

struct Part {
  std::string type, encoding, disposition;
  std::int64_t start = 0;
};

class BodyRenderer {
 public:
  BodyRenderer(std::istream& file, const MimeHeaders& head, const BodyRenderOptions& options,
               std::vector<AttachmentEntry>& attachments)
      : lines_(file), head_(head), opt_(options), attachments_(attachments) {}

  std::string Run();

 private:
  // Compares the whole line, so text that merely begins with the boundary does not end a part. For
  // a body that is not multipart this is false, and its single part runs to the end of the file.
  bool IsDelimiter(const std::string& line) const {
    return multipart_ && !line.empty() && line[0] == '-' &&
           (line == delimiter_ || line == delimiter_ + "--");
  }
  bool NextPart(Part& part);
  void Closing();
  void ReadPartHeaders(Part& part);
  void SkipEmptyLines();
  void ShowPart(Part& part);
  void Fallback(const Part& part);
  void AppendBodyText(std::int64_t from, std::int64_t to, bool appendText, bool findUuencoded,
                      bool latin1);
  bool LiftUuencoded(const std::string& begin, std::int64_t to);

  StreamLines lines_;
  const MimeHeaders& head_;
  const BodyRenderOptions& opt_;
  std::vector<AttachmentEntry>& attachments_;
  std::string out_;
  bool multipart_ = false;
  bool plain_ = false;
  bool done_ = false;
  std::string delimiter_;
};

std::string BodyRenderer::Run() {
  const std::string& type = head_.contentType;
  if (type.empty()) {
    plain_ = true;
  } else if (ContainsNoCase(type, "multipart")) {
    const std::string boundary = HeaderParameter(type, "boundary");
    // Without a boundary the parts cannot be told apart, so the whole body is shown as plain text.
    plain_ = boundary.empty();
    multipart_ = !plain_;
    delimiter_ = "--" + boundary;
  }
  const bool latin1 = LabelledLatin1(type);
  while (!done_ && !lines_.AtEnd()) {
    Part part;
    if (multipart_) {
      if (!NextPart(part)) break;
    } else {
      part = {type, head_.transferEncoding, head_.disposition, lines_.Here()};
    }
    if (plain_ || lines_.AtEnd()) {
      AppendBodyText(lines_.Here(), lines_.Size(), !opt_.raw, opt_.ownFile, latin1);
      break;
    }
    ShowPart(part);
    if (!multipart_) break;
  }
  return out_;
}

// Finds the next delimiter and reads the part's headers. False when the message ends.
bool BodyRenderer::NextPart(Part& part) {
  std::string line;
  while (lines_.Next(line)) {
    if (line.empty() || line[0] != '-') continue;
    if (line == delimiter_ + "--") {
      Closing();
      return false;
    }
    if (line != delimiter_) continue;
    // Taken before the part's headers are read, so that Fallback can show them together with the
    // data.
    part.start = lines_.Here();
    SkipEmptyLines();
    std::string first;
    if (lines_.Next(first)) {
      // The line was only looked at; it is given back so that the next reader starts with it.
      lines_.Unread();
      if (StartsNoCase(first, "content-type:")) ReadPartHeaders(part);
    }
    return true;
  }
  return false;
}

// The closing delimiter: what follows it, without blank lines, after an empty line.
void BodyRenderer::Closing() {
  std::string line, rest;
  while (lines_.Next(line))
    if (!TrimLeft(line).empty()) rest += line + "\r\n";
  if (!opt_.raw && !rest.empty()) out_ += "\r\n" + DisplayText(rest);
  done_ = true;
}

void BodyRenderer::SkipEmptyLines() {
  std::string line;
  while (lines_.Next(line)) {
    if (!line.empty()) {
      lines_.Unread();
      return;
    }
  }
}

void BodyRenderer::ReadPartHeaders(Part& part) {
  std::string line, header;
  // Called once a header is complete, which is known only when another header, the empty line or
  // the end of the file follows. A "Content-Type: image/png;" line followed by an indented
  // name="a.png" line is thus taken as one value.
  auto take = [&part](const std::string& h) {
    const std::size_t colon = h.find(':');
    if (colon == std::string::npos) return;
    const std::string name = Lower(h.substr(0, colon));
    const std::string value = Trim(h.substr(colon + 1));
    if (name == "content-type") part.type = value;
    if (name == "content-transfer-encoding") part.encoding = value;
    if (name == "content-disposition") part.disposition = value;
  };
  while (lines_.Next(line)) {
    if (line.empty()) break;
    if (line[0] == ' ' || line[0] == '\t') {
      header += ReplaceAll(line, "\t", "    ");
      continue;
    }
    if (!header.empty()) take(header);
    header = line;
  }
  if (!header.empty()) take(header);
  SkipEmptyLines();
}

// Gives the part one of three outcomes: inline text, an attachment entry, or Fallback. In each
// case the stream ends at the delimiter line or the end of the file, where NextPart goes on.
void BodyRenderer::ShowPart(Part& part) {
  if (part.type.empty()) return Fallback(part);
  // This part carries only control data. The lines up to the next Content-Type line are passed
  // over, delimiter included, and what follows is shown as 7bit text, so the armoured message
  // appears in the pane.
  if (Lower(BeforeSemicolon(part.type)) == "application/pgp-encrypted") {
    std::string line;
    while (lines_.Next(line))
      if (StartsNoCase(line, "content-type:")) break;
    SkipEmptyLines();
    part.type = "text/plain";
    part.encoding = "7bit";
    part.disposition.clear();
  }
  const std::string baseType = Lower(BeforeSemicolon(part.type));
  const std::string d = Lower(BeforeSemicolon(part.disposition));
  const bool isText = baseType.find("text/plain") != std::string::npos;
  // A text/plain part marked "attachment" is not inline; it is listed like other data.
  const bool inlinePart = isText && (d.empty() || d == "inline");
  std::string name;
  if (ContainsNoCase(part.disposition, "filename"))
    name = HeaderParameter(part.disposition, "filename");
  else if (ContainsNoCase(part.type, "name"))
    name = HeaderParameter(part.type, "name");
  if (name.empty()) name = "Attachment";
  std::string e = Lower(BeforeSemicolon(part.encoding));
  // Only plain text and HTML get a default encoding. Another type without one leaves `e` empty and
  // goes to Fallback.
  if (e.empty() && (isText || baseType.find("text/html") != std::string::npos)) e = "7bit";
  const bool plainData = e == "7bit" || e == "8bit";
  const bool encoded = e == "quoted-printable" || e == "base64" || e == "x-uuencode";
  if (!plainData && !encoded) return Fallback(part);

  const std::int64_t dataStart = lines_.Here();
  std::int64_t dataEnd = dataStart;
  std::string line, collected;
  while (lines_.Next(line)) {
    if (IsDelimiter(line)) {
      lines_.Unread();
      break;
    }
    // Moves on with each data line, so the line break before the delimiter stays out. If the last
    // line "abc" starts at 100 and ends with CR LF, dataEnd is 103, while `stop` is 105.
    dataEnd = lines_.ContentEnd();
    if (inlinePart && encoded) collected += line + "\r\n";
  }
  // No delimiter follows here, so a final line break belongs to the data.
  if (lines_.AtEnd()) dataEnd = lines_.Size();
  const std::int64_t stop = lines_.Here();
  const bool latin1 = LabelledLatin1(part.type);
  if (inlinePart && encoded) {
    if (!opt_.raw) {
      std::string decoded;
      if (e == "quoted-printable")
        decoded = DecodeQuotedPrintable(collected);
      else if (e == "base64")
        decoded = DecodeBase64(collected);
      else
        UuDecode(collected, decoded);
      // An empty result counts as not decodable, so the stored text is shown instead; an encoded
      // part without data takes this way too.
      if (decoded.empty()) return Fallback(part);
      out_ += DisplayText(decoded, latin1);
    }
  } else if (inlinePart) {
    AppendBodyText(dataStart, stop, !opt_.raw, opt_.ownFile, latin1);
  } else if (opt_.ownFile) {
    attachments_.push_back({name, part.type, e, dataStart, dataEnd});
  }
  lines_.SeekTo(stop);
}

void BodyRenderer::Fallback(const Part& part) {
  // ShowPart may have read on already, so the part is scanned again from its start to find its
  // end. This is done in raw mode as well, because the stream must still move past the part.
  lines_.SeekTo(part.start);
  std::string line;
  while (lines_.Next(line)) {
    if (IsDelimiter(line)) {
      lines_.Unread();
      break;
    }
  }
  const std::int64_t stop = lines_.Here();
  if (!opt_.raw) {
    if (!ContainsNoCase(part.type, "message/partial")) out_ += opt_.notice;
    out_ += DisplayText(lines_.Slice(part.start, stop), LabelledLatin1(part.type));
  }
  lines_.SeekTo(stop);
}

// Text of the file between two positions, with uuencoded blocks lifted out as attachments.
void BodyRenderer::AppendBodyText(std::int64_t from, std::int64_t to, bool appendText,
                                  bool findUuencoded, bool latin1) {
  // Start of the text not yet put out. Each lifted block first flushes the text before it and then
  // moves this mark behind the block.
  std::int64_t pending = from;
  lines_.SeekTo(from);
  if (findUuencoded) {
    std::string line;
    while (lines_.Here() < to && lines_.Next(line)) {
      const std::int64_t lineStart = lines_.At();
      if (!LiftUuencoded(line, to)) continue;
      const std::int64_t after = lines_.Here();
      if (appendText) out_ += DisplayText(lines_.Slice(pending, lineStart), latin1);
      pending = after;
      // Slice left the stream at the block's first line; without this seek the same block would be
      // found again.
      lines_.SeekTo(after);
    }
  }
  if (appendText) out_ += DisplayText(lines_.Slice(pending, to), latin1);
  lines_.SeekTo(to);
}

// After reading `begin`: when it begins a uuencoded block that ends with an "end" line
// before `to`, lists the block and leaves the stream after it; otherwise leaves the stream
// after `begin`.
bool BodyRenderer::LiftUuencoded(const std::string& begin, std::int64_t to) {
  const auto digit = [&begin](std::size_t i) {
    return i < begin.size() && std::isdigit(static_cast<unsigned char>(begin[i]));
  };
  // Positions 6 and 7 are the first two digits of the file mode, as in "begin 644 a.txt", which
  // keeps ordinary sentences starting with "begin " in the text.
  if (!StartsNoCase(begin, "begin ") || !digit(6) || !digit(7)) return false;
  const std::int64_t lineStart = lines_.At();
  const std::int64_t after = lines_.Here();
  std::string first, second, line;
  if (!lines_.Next(first)) first.clear();
  if (!lines_.Next(second)) second.clear();
  bool ended = false;
  // Two equally long lines of more than 50 characters are asked for as proof of real data; a full
  // uuencoded line has 61. Shorter blocks stay in the text.
  if (first.size() > 50 && first.size() == second.size()) {
    while (lines_.Here() < to && lines_.Next(line)) {
      // An "end" line that reaches past `to` belongs to what follows, not to this text.
      if (lines_.Here() > to) break;
      if (Lower(TrimRight(line)) == "end") {
        ended = true;
        break;
      }
    }
  }
  if (!ended) {
    lines_.SeekTo(after);
    return false;
  }
  std::string name = begin;
  // Drops "begin" and the mode but keeps blanks inside the name: "begin 644 my file.txt" gives "my
  // file.txt", and "begin 644" gives an empty name.
  for (int word = 0; word < 2; ++word) {
    const std::size_t blank = name.find(' ');
    name = blank == std::string::npos ? std::string() : Trim(name.substr(blank + 1));
  }
  if (name.empty()) name = "Attachment";
  if (opt_.ownFile)
    attachments_.push_back({name, "UUEncode", "x-uuencode", lineStart, lines_.Here()});
  return true;
}

}  // namespace

std::string HeaderParameter(const std::string& value, const std::string& word) {
  // Takes the first place where the word occurs, not a parsed parameter name. From `text/plain;
  // charset="utf-8"; format=flowed` the word "charset" leaves `="utf-8"`, and then utf-8.
  const std::size_t at = Lower(value).find(Lower(word));
  if (at == std::string::npos) return "";
  std::string v = Trim(LeftOf(value.substr(at + word.size()), ";"));
  if (!v.empty() && v[0] == '=') v.erase(0, 1);
  std::erase(v, '"');
  return Trim(v);
}

std::string DisplayText(const std::string& bytes, bool latin1) {
  if (latin1 || !IsValidUtf8(bytes)) return Latin1ToUtf8(bytes);
  return bytes;
}

std::string SafeAttachmentName(const std::string& name) {
  std::string base = name;
  const std::size_t cut = base.find_last_of("/\\");
  if (cut != std::string::npos) base = base.substr(cut + 1);
  // Control characters (a line break, an escape) have no place in a file name.
  std::erase_if(base, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
  // Trimmed before the test, so that ".. " is caught as "..". A name such as "../a.txt" has
  // already become "a.txt", and "dir/" has become empty.
  base = Trim(base);
  if (base.empty() || base == "." || base == "..") return "Attachment";
  return base;
}

std::string RenderBody(std::istream& file, const MimeHeaders& head,
                       const BodyRenderOptions& options,
                       std::vector<AttachmentEntry>& attachments) {
  BodyRenderer renderer(file, head, options, attachments);
  return renderer.Run();
}

}  // namespace zvl
