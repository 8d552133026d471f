#pragma once
// What the settings store asks of the remailer directory, through St().remailers: whether a
// remailer name or address is still listed (a remailer gone from the lists is dropped from the
// saved ones). The program installs the directory (FindRemailer); the null directory knows
// every entry, so nothing is dropped before one exists.
#include <string>

namespace zvl {

class RemailerDirectory {
 public:
  virtual ~RemailerDirectory() = default;
  virtual bool Knows(const std::string& nameOrAddress) = 0;
};

class OpenRemailerDirectory final : public RemailerDirectory {
 public:
  bool Knows(const std::string&) override { return true; }
};

// The one null directory; it holds nothing, so it can be shared.
inline RemailerDirectory& NullRemailerDirectory() {
  static OpenRemailerDirectory all;
  return all;
}

}  // namespace zvl
