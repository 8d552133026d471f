#pragma once
#include "bookwin/book_text_commands.h"

namespace zvl {

class QueueButtonRunner;

// Run-time state owned by the message book window; part of the one State object (core/state.h).
struct BookWinState {
  // The text commands by name: quoting a message file (the "Y" command) and the Ctrl keys
  // (book_text_commands.h). The null one does nothing.
  BookTextCommands* textCommands = &NullBookTextCommands();
  // Runs the window's Queue or Replay button (queue_button_runner.h); null: ChkQueClick.
  QueueButtonRunner* queueButtons = nullptr;
};

}  // namespace zvl
