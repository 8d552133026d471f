/*
 * Parses a wildcard pattern into a list of tokens once, then tests texts against that list. The
 * constructor only marks a pattern it cannot parse as invalid; the exception comes later, from
 * Matches, so building the object reports nothing by itself. TokenMatches judges a single
 * character, while Matches moves through text and tokens together.
 */
#include "news/like_pattern.h"

namespace zvl {

LikePattern::LikePattern(const std::string& pattern) : source_(pattern) {
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(pattern[i]);
    Token t;
    t.kind = Kind::Literal;
    if (c == '?') {
      t.kind = Kind::Any;
    } else if (c == '*') {
      // A run of stars is kept as one token, since "a**b" accepts the same texts as "a*b".
      if (!tokens_.empty() && tokens_.back().kind == Kind::Star) continue;
      t.kind = Kind::Star;
    } else if (c == '#') {
      t.kind = Kind::Digit;
    } else if (c == '[') {
      std::size_t close = pattern.find(']', i + 1);
      if (close == std::string::npos) {
        valid_ = false;
        return;
      }
      std::string list = pattern.substr(i + 1, close - i - 1);
      i = close;
      if (list.empty()) continue;  // "[]" matches the empty text
      t.kind = Kind::Set;
      std::size_t j = 0;
      if (list[0] == '!') {
        t.negate = true;
        j = 1;
      }
      for (; j < list.size(); ++j) {
        unsigned char from = static_cast<unsigned char>(list[j]);
        // A hyphen makes a range only between two characters: "a-c" gives one pair, while in "a-"
        // both characters stand for themselves.
        if (j + 2 < list.size() && list[j + 1] == '-') {
          t.ranges.emplace_back(from, static_cast<unsigned char>(list[j + 2]));
          j += 2;
        } else {
          t.ranges.emplace_back(from, from);
        }
      }
    } else {
      t.c = c;
    }
    tokens_.push_back(std::move(t));
  }
}

bool LikePattern::TokenMatches(const Token& t, unsigned char c) const {
  switch (t.kind) {
    case Kind::Literal: return c == t.c;
    case Kind::Any: return true;
    case Kind::Digit: return c >= '0' && c <= '9';
    case Kind::Set: {
      bool in = false;
      for (auto [lo, hi] : t.ranges)
        if (c >= lo && c <= hi) in = true;
      return in != t.negate;
    }
    case Kind::Star: return false;
  }
  return false;
}

// Every token but "*" takes exactly one character, so the classic walk with one
// remembered star position decides the match without exponential backtracking.
bool LikePattern::Matches(const std::string& text) const {
  if (!valid_) throw PatternError("Invalid pattern string: " + source_);
  std::size_t ti = 0, pi = 0, starP = std::string::npos, starT = 0;
  while (ti < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[ti]);
    if (pi < tokens_.size() && tokens_[pi].kind == Kind::Star) {
      starP = pi++;
      starT = ti;
    } else if (pi < tokens_.size() && TokenMatches(tokens_[pi], c)) {
      ++pi;
      ++ti;
    } else if (starP != std::string::npos) {
      // The star takes one more character and the walk resumes right behind it. For "a*c" on
      // "abcc" the tokens run out at the first "c", so the star grows from "b" to "bc" and the
      // last "c" matches.
      pi = starP + 1;
      ti = ++starT;
    } else {
      return false;
    }
  }
  while (pi < tokens_.size() && tokens_[pi].kind == Kind::Star) ++pi;
  return pi == tokens_.size();
}

}  // namespace zvl
