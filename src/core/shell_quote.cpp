/*
 * Returns a value unchanged when IsPlain accepts its every byte, and otherwise builds one
 * single-quoted word.
 */
#include "core/shell_quote.h"

namespace zvl {

namespace {

bool IsPlain(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '@':
    case '%':
    case '+':
    case '=':
    case ':':
    case ',':
    case '.':
    case '/':
    case '_':
    case '-': return true;
    default: return false;
  }
}

}  // namespace

std::string ShellQuote(const std::string& value) {
  if (value.empty()) return "''";
  bool plain = true;
  for (unsigned char c : value) plain = plain && IsPlain(c);
  if (plain) return value;
  std::string out = "'";
  for (char c : value) {
    // Nothing can be escaped inside single quotes, so the quote closes, \' follows and it reopens:
    // it's becomes 'it'\''s'.
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  out += "'";
  return out;
}

}  // namespace zvl
