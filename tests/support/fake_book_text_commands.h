#pragma once
// Book text commands for tests: they record what the window's logic asked for.
#include <string>
#include <vector>

#include "bookwin/book_text_commands.h"

namespace zvl::test {

class FakeBookTextCommands final : public BookTextCommands {
 public:
  std::vector<std::string> quoted;  // "path|mode"
  std::string keys;                 // the Ctrl key letters in order

  void QuoteMessage(BookDocument&, const std::string& path, int mode) override {
    quoted.push_back(path + "|" + std::to_string(mode));
  }
  void TextKey(BookDocument&, char letter) override { keys += letter; }
};

}  // namespace zvl::test
