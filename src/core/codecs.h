#pragma once
// The encodings of mail bodies and header words (RFC 2045, RFC 2047): what the encoder
// control of the original program did, as plain functions on byte strings. Each is pure and
// keeps no state, so callers need no lock around it.
#include <string>

namespace zvl {

// Quoted-printable decoding: "=" and two hexadecimal digits (either case) give that byte, "="
// at the end of a line (before CR LF or LF) joins the line to the next, and every other byte,
// a "=" that starts no such sequence included, is kept as it stands.
std::string DecodeQuotedPrintable(const std::string& encoded);

// ISO-8859-1 bytes as UTF-8 text (every byte is one character of that set).
std::string Latin1ToUtf8(const std::string& latin1);

}  // namespace zvl
