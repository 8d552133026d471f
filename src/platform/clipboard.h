#pragma once
// The desktop's clipboard as the logic uses it: plain text in and out. The program installs
// the Qt clipboard (core/qt_clipboard.h) in St().clipboard; a run without one (tests, a
// program without a desktop) gets the null clipboard, which is empty and forgets what it is
// given. Tests use FakeClipboard (tests/support/fake_clipboard.h).
#include <string>

namespace zvl {

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual std::string Text() = 0;
  virtual void SetText(const std::string& text) = 0;
  // Text marked as secret for clipboard managers (they keep no history of it). A clipboard
  // that cannot mark it holds it as plain text.
  virtual void SetSecretText(const std::string& text) { SetText(text); }
};

class EmptyClipboard final : public Clipboard {
 public:
  std::string Text() override { return {}; }
  void SetText(const std::string&) override {}
};

// The one null clipboard; it holds nothing, so it can be shared.
inline Clipboard& NullClipboard() {
  static EmptyClipboard none;
  return none;
}

}  // namespace zvl
