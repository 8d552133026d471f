#pragma once
#include <string>

namespace zvl {

class Timer;

// Run-time state owned by the mail store and viewer; part of the one State object (core/state.h).
struct MailStoreState {
  // The viewer's inbox ViewerCommand: frmViewer's timer tmrUpdate (interval 300 ms), registered
  // here by the viewer while it is loaded. A sender sets its Tag and enables it; "R" makes the
  // viewer apply the changed retrieval settings on its next tick.
  Timer* tmrUpdate = nullptr;
  // The full path of the mail folder the viewer shows, without a trailing "/"; the decryption
  // pass compares it (case ignored) with the folder it writes into.
  std::string CurrentMailFolder;
};

}  // namespace zvl
