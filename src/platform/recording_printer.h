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
    bool html = false;
  };
  std::vector<Document> printed;
  std::string failWith;
  bool available = true;

  bool Available() const override { return available; }

  bool PrintText(const std::string& text, const std::string& title, std::string* error) override {
    return Record(text, title, false, error);
  }
  bool PrintHtml(const std::string& html, const std::string& title, std::string* error) override {
    return Record(html, title, true, error);
  }

 private:
  bool Record(const std::string& text, const std::string& title, bool html, std::string* error) {
    if (!failWith.empty()) {
      if (error) *error = failWith;
      return false;
    }
    printed.push_back({text, title, html});
    return true;
  }
};

}  // namespace zvl
