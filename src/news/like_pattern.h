#pragma once
// The selection lists' pattern language: the whole text must match the whole pattern.
// "?" one character, "*" any run (also none), "#" one digit, "[list]" one character of the
// list, "[!list]" one not in it; a list may hold ranges ("a-c"). There is no escape: "["
// always opens a list, so a literal "[" is written "[[]". Characters compare by code.
// This is not the header-filter matcher (core/header_filter.h), where "[" is literal.
#include <stdexcept>
#include <string>
#include <vector>

namespace zvl {

// Raised when a pattern with an unclosed "[" is tested.
class PatternError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class LikePattern {
 public:
  explicit LikePattern(const std::string& pattern);
  // Throws PatternError when the pattern is invalid.
  bool Matches(const std::string& text) const;
  bool Valid() const { return valid_; }

 private:
  enum class Kind { Literal, Any, Digit, Set, Star };
  struct Token {
    Kind kind = Kind::Literal;
    unsigned char c = 0;
    bool negate = false;
    std::vector<std::pair<unsigned char, unsigned char>> ranges;
  };
  bool TokenMatches(const Token& t, unsigned char c) const;
  std::vector<Token> tokens_;
  bool valid_ = true;
  std::string source_;
};

}  // namespace zvl
