#pragma once
// Taking a message body apart for the message pane: MIME parts, encoded text parts decoded,
// every other part and every uuencoded block of the text listed as an attachment by its
// place in the file, so nothing is decoded before the user saves it.
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace zvl {

struct AttachmentEntry {
  std::string Name;         // offered as the save name (see SafeAttachmentName)
  std::string ContentType;  // the part's Content-Type with its parameters, or "UUEncode"
  std::string Encoding;  // lower case: "7bit", "8bit", "quoted-printable", "base64", "x-uuencode"
  // Byte offsets in the message file: the first byte of the encoded data and the byte after
  // it. A MIME part's data ends before the line break in front of the next delimiter line,
  // which belongs to the delimiter (RFC 2046).
  std::int64_t StartPos = 0;
  std::int64_t EndPos = 0;
};

// The message's own MIME headers, as the header reader gives them.
struct MimeHeaders {
  std::string contentType, transferEncoding, disposition;
};

struct BodyRenderOptions {
  bool raw = false;      // the text is not wanted (the pane shows the file as stored)
  bool ownFile = false;  // the entry's own file: list attachments and lift uuencoded blocks
  std::string notice;    // the line shown before a part that cannot be shown as text
};

// Renders the body of a message whose stream stands at its first body line. Returns the text
// for the pane (UTF-8: parts labelled ISO-8859-1 and bytes that are not UTF-8 converted);
// attachments are appended to `attachments` when `ownFile`. Throws std::runtime_error when
// the file cannot be read.
std::string RenderBody(std::istream& file, const MimeHeaders& head,
                       const BodyRenderOptions& options, std::vector<AttachmentEntry>& attachments);

// A parameter of a header value: the text after `word` (any case) up to the next ";", trimmed,
// a leading "=" removed and every double quote removed.
std::string HeaderParameter(const std::string& value, const std::string& word);

// Bytes for the pane: converted from ISO-8859-1 when so labelled or not UTF-8.
std::string DisplayText(const std::string& bytes, bool latin1 = false);

// The name a save dialog may propose for a name the sender chose: only what follows the last
// "/" or "\", without control characters; an empty, "." or ".." name becomes "Attachment".
std::string SafeAttachmentName(const std::string& name);

}  // namespace zvl
