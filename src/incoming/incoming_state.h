#pragma once
#include <memory>
#include <string>

namespace zvl {

class DecryptWindow;
class NntpClient;

// Run-time state owned by the background decryption and news retrieval; part of the one State
// object (core/state.h).
struct IncomingState {
  // Retrieve every enabled news profile now, whatever its schedule; cleared by the retrieval.
  bool ForceNewsRetrieval = false;
  // The user's abort of a retrieval (AbortConnections): ends the retrievals' waits; each run
  // clears it itself.
  bool RetrievalAbort = false;
  // The NNTP control of the loaded news window (frmGetNews), for the user's abort.
  NntpClient* NewsControl = nullptr;
  // The queued message file the decryption pass works on ("" between files); the viewer reads it.
  std::string FileBeingDecrypted;
  // frmDecrypt, the hidden host of the pass (decrypt_window.h). After its unload the inert
  // object stays until the next load replaces it.
  std::shared_ptr<DecryptWindow> DecryptHost;
};

}  // namespace zvl
