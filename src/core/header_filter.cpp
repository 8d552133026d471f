#include "core/header_filter.h"

#include <cstdint>
#include <vector>

namespace zvl {

namespace {

struct Token {
  enum Kind : std::uint8_t { Star, AnyOne, Digit, Literal } kind;
  char ch;
};

std::vector<Token> Tokenise(std::string_view pattern) {
  std::vector<Token> tokens;
  tokens.reserve(pattern.size());
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (c == '*') {
      // Runs of stars match what one star matches; keeping one keeps the scan short.
      if (tokens.empty() || tokens.back().kind != Token::Star) tokens.push_back({Token::Star, c});
    } else if (c == '?') {
      tokens.push_back({Token::AnyOne, c});
    } else if (c == '#') {
      tokens.push_back({Token::Digit, c});
    } else if (c == '[' && pattern.substr(i + 1, 2) == "[]") {
      tokens.push_back({Token::Literal, '['});
      i += 2;
    } else {
      tokens.push_back({Token::Literal, c});
    }
  }
  return tokens;
}

bool MatchesOne(const Token& token, char c) {
  switch (token.kind) {
    case Token::AnyOne: return true;
    case Token::Digit: return c >= '0' && c <= '9';
    case Token::Literal: return c == token.ch;
    case Token::Star: break;
  }
  return false;
}

}  // namespace

bool HeaderPatternMatch(std::string_view text, std::string_view pattern) {
  const std::vector<Token> tokens = Tokenise(pattern);
  const std::size_t n = tokens.size();
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  // Every token but "*" matches exactly one character, so only the last star seen needs
  // a retry point: on a mismatch that star takes one more character. An earlier star
  // never has to be revisited, which keeps the work within text x pattern length.
  std::size_t t = 0, p = 0, starP = kNone, starT = 0;
  while (t < text.size()) {
    if (p < n && tokens[p].kind == Token::Star) {
      starP = p++;
      starT = t;
    } else if (p < n && MatchesOne(tokens[p], text[t])) {
      ++t;
      ++p;
    } else if (starP != kNone) {
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (p < n && tokens[p].kind == Token::Star) ++p;
  return p == n;
}

std::string HeaderFilterPattern(std::string_view filterLine) {
  std::string pattern = "*";
  pattern.reserve(filterLine.size() + 8);
  for (char c : filterLine) {
    if (c == '[') {
      pattern += "[[]";
    } else if (c == '^') {
      pattern += "\r\n";
    } else {
      pattern += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
  }
  pattern += '*';
  return pattern;
}

bool HeaderFilterMatches(std::string_view lowerText, std::string_view filterLine) {
  return HeaderPatternMatch(lowerText, HeaderFilterPattern(filterLine));
}

}  // namespace zvl
