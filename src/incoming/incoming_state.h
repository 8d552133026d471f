#pragma once

namespace zvl {

// Run-time state owned by the background decryption and news retrieval; part of the one State object (core/state.h).
struct IncomingState {
  // Retrieve every enabled news profile now, whatever its schedule; cleared by the retrieval.
  bool ForceNewsRetrieval = false;
};

}  // namespace zvl
