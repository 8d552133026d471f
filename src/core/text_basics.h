#pragma once
// Small text pieces many files of the program share (kept apart from util_text.h so that a
// file needing only these does not pull in the rest).

namespace zvl {

// The line end of the stored files and of message texts.
inline constexpr char kCrLf[] = "\r\n";

// An ASCII digit "0"-"9".
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The value of a hexadecimal digit (either case), or -1 for any other character.
inline int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace zvl
