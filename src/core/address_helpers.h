#pragma once
// Helpers many subsystems share: the bare address out of a header value or user name, the
// normalised copy of a received file, and the binary-content test.
#include <string>

namespace zvl {

// The first e-mail address in `text`, without display name, comments, quotes or angle
// brackets; the empty text when there is none (no "@", or no "." after it).
std::string ExtractAddress(const std::string& text);

// Copies the file at `path` to a new temporary ".tmj" file in the work folder (made with mode
// 0600) with CRLF line ends and every NUL and Ctrl-Z as a blank, and returns its path. Line
// ends in the source may be CRLF, LF or CR alone (a run of CRs before an LF is one line end);
// no text is dropped. On failure the empty text, with `errorText` describing the error (else
// empty). `binary` is kept for callers: the file is always read as bytes, so a Ctrl-Z never
// ends the reading.
std::string NormalizeToTempFile(const std::string& path, std::string& errorText, int binary);

// True when the first 64 KB of the file hold a character of BinaryChars (codes 128..255, NUL,
// Ctrl-Z). Throws std::system_error when the file cannot be opened or read.
bool HasBinaryContent(const std::string& path);

}  // namespace zvl
