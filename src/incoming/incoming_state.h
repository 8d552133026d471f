#pragma once

namespace zvl {

class NntpClient;

// Run-time state owned by the background decryption and news retrieval; part of the one State object (core/state.h).
struct IncomingState {
  // Retrieve every enabled news profile now, whatever its schedule; cleared by the retrieval.
  bool ForceNewsRetrieval = false;
  // The user's abort of a retrieval: ends the news run's waits; the run clears it itself.
  bool RetrievalAbort = false;
  // The NNTP control of the loaded news window (frmGetNews), for the user's abort.
  NntpClient* NewsControl = nullptr;
};

}  // namespace zvl
