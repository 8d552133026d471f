#pragma once
#include <string>
#include <vector>

#include "platform/printer.h"

namespace zvl {

// The printer of tests: keeps every document it is given; `failWith` makes it refuse, and
// `available` false makes it a system without a printer.
class RecordingPrinter : public Printer {
 public:
  struct Document {
    std::string text, title;
  };
  std::vector<Document> printed;
  std::string failWith;
  bool available = true;

  bool Available() const override { return available; }

  bool PrintText(const std::string& text, const std::string& title, std::string* error) override {
    if (!failWith.empty()) {
      if (error) *error = failWith;
      return false;
    }
    printed.push_back({text, title});
    return true;
  }
};

}  // namespace zvl
