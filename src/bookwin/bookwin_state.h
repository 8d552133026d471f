#pragma once
#include <functional>
#include <string>

namespace zvl {

class BookDocument;

// Run-time state owned by the message book window; part of the one State object (core/state.h).
struct BookWinState {
  // Quotes the message file `path` into the book: mode 2 reply, 3 follow-up (the "Y" command).
  // Installed by the reply quoting; unset: nothing is quoted.
  std::function<void(BookDocument& doc, const std::string& path, int mode)> QuoteMessage;
};

}  // namespace zvl
