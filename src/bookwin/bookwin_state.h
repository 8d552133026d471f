#pragma once
#include <functional>
#include <memory>
#include <string>

namespace zvl {

class BookDocument;

// Run-time state owned by the message book window; part of the one State object (core/state.h).
struct BookWinState {
  // Quotes the message file `path` into the book: mode 2 reply, 3 follow-up (the "Y" command).
  // Installed by the reply quoting; unset: nothing is quoted.
  std::function<void(BookDocument& doc, const std::string& path, int mode)> QuoteMessage;
  // The text commands of the Ctrl keys (A, D, F, G, H, J, Q, R, T, U, W, Y): select all, copy
  // append, find, paste signature, join lines, quoting and wrapping. Installed by the text
  // tools; unset: the key is taken and nothing happens.
  std::function<void(BookDocument& doc, char letter)> TextKey;
  // Runs the window's Queue or Replay button (index 0, 1) on the document; unset: ChkQueClick.
  // Tests put a run in its place that waits for them.
  std::function<void(const std::shared_ptr<BookDocument>& doc, int index)> QueueButton;
};

}  // namespace zvl
