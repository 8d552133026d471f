#pragma once
// The encodings of mail bodies and header words (RFC 2045, RFC 2047) as plain functions on
// byte strings. Each is pure and keeps no state, so callers need no lock around it.
#include <istream>
#include <ostream>
#include <string>

namespace zvl {

// --- body encodings; every output line ends with CR LF ---

// Base64 in lines of 76 characters.
std::string EncodeBase64(const std::string& data);
// Quoted-printable: "=", control characters other than TAB and bytes above 126 as "=XX",
// blanks and TABs before a line end encoded, lines of at most 76 characters with soft breaks.
// A line ends at CR LF or at a lone LF; a lone CR is encoded.
std::string EncodeQuotedPrintable(const std::string& text);
// uuencode: "begin 644 " + name, lines of 45 bytes, "`" for a zero count, then "`" and "end".
std::string UuEncode(const std::string& data, const std::string& name);

// The same encodings from one stream to another, in pieces, for files of any size. False when
// reading or writing fails.
bool EncodeBase64Stream(std::istream& in, std::ostream& out);
bool EncodeQuotedPrintableStream(std::istream& in, std::ostream& out);
bool UuEncodeStream(std::istream& in, std::ostream& out, const std::string& name);

// --- character sets of outgoing text ---

// Text as it goes out: UTF-8 whose characters all fit ISO-8859-1 is converted to it; other
// UTF-8 stays UTF-8; bytes that are not UTF-8 are taken for ISO-8859-1 as they stand.
struct OutgoingText {
  std::string bytes;
  std::string charset;  // "ISO-8859-1" or "UTF-8"
};
OutgoingText ToOutgoingCharset(const std::string& text);

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(const std::string& bytes);

// UTF-8 text as ISO-8859-1 bytes: a character beyond that set becomes "?"; bytes that are not
// UTF-8 are taken for ISO-8859-1 already and kept as they stand.
std::string Utf8ToLatin1(const std::string& text);

// A header value as RFC 2047 "Q" encoded words in the charset ToOutgoingCharset picks:
// "?", "_", "=", control characters and bytes above 127 as "=XX", blanks as "_", no soft
// breaks. A word is at most 75 characters; a longer value becomes several words separated by
// one blank, never cutting a character in two.
std::string EncodeHeaderWordQ(const std::string& value);

// The first RFC 2047 encoded word of the ISO-8859-1 "Q" form decoded into UTF-8 text (prefix
// matched without regard to case); the text unchanged when it has none, or the word decodes
// to nothing. A header value is one line: the decoded word is cut at its first CR or LF, a TAB
// becomes a blank and every other control character is dropped. Other character sets and the
// "B" form stay as they stand.
std::string DecodeHeaderWords(const std::string& text);

// Quoted-printable decoding: "=" and two hexadecimal digits (either case) give that byte, "="
// at the end of a line (before CR LF or LF) joins the line to the next, and every other byte,
// a "=" that starts no such sequence included, is kept as it stands.
std::string DecodeQuotedPrintable(const std::string& encoded);

// --- body decodings ---

// Base64: characters outside the alphabet (line breaks, blanks, "=") are skipped; bits left
// over at the end that make no whole byte are dropped.
std::string DecodeBase64(const std::string& encoded);
// uuencode: the data lines after the first "begin " line (any case) up to an "end" line or the
// end of the text; `name` gets the begin line's name (its words after the second). The begin
// line's mode is not kept. False when there is no begin line.
bool UuDecode(const std::string& encoded, std::string& decoded, std::string* name = nullptr);

// The same from one stream to another, in pieces, for files of any size. False when reading or
// writing fails (uuencode: also when there is no begin line).
bool DecodeBase64Stream(std::istream& in, std::ostream& out);
bool DecodeQuotedPrintableStream(std::istream& in, std::ostream& out);
bool UuDecodeStream(std::istream& in, std::ostream& out, std::string* name = nullptr);

// ISO-8859-1 bytes as UTF-8 text (every byte is one character of that set).
std::string Latin1ToUtf8(const std::string& latin1);

}  // namespace zvl
