#pragma once
// A clipboard for tests: holds the text a test puts there and counts what the code writes.
#include <string>

#include "platform/clipboard.h"

namespace zvl::test {

class FakeClipboard final : public Clipboard {
 public:
  std::string text;
  int writes = 0;
  bool secret = false;  // the last write was marked as secret

  std::string Text() override { return text; }
  void SetText(const std::string& t) override {
    text = t;
    ++writes;
    secret = false;
  }
  void SetSecretText(const std::string& t) override {
    SetText(t);
    secret = true;
  }
};

}  // namespace zvl::test
