#pragma once
// The text commands the book window's inbox and menus run by name on a document: quoting a
// message into it and the Ctrl key commands. The program's run on the document's window
// (QtBookTextCommands, frm_book_text.h, installed with the book windows); without a window
// PlainBookTextCommands (text_tools.h) runs them. Unset, nothing happens.
#include <string>

namespace zvl {

class BookDocument;

class BookTextCommands {
 public:
  virtual ~BookTextCommands() = default;
  // Quotes the message file `path` into the book: mode 2 reply, 3 follow-up (the "Y" command).
  virtual void QuoteMessage(BookDocument& doc, const std::string& path, int mode) = 0;
  // The text commands of the Ctrl keys (A, D, F, G, H, J, Q, R, T, U, W, Y): select all, copy
  // append, find, paste signature, join lines, quoting and wrapping.
  virtual void TextKey(BookDocument& doc, char letter) = 0;
};

class NoBookTextCommands final : public BookTextCommands {
 public:
  void QuoteMessage(BookDocument&, const std::string&, int) override {}
  void TextKey(BookDocument&, char) override {}
};

// The one null object; it keeps nothing, so it can be shared.
inline BookTextCommands& NullBookTextCommands() {
  static NoBookTextCommands none;
  return none;
}

}  // namespace zvl
