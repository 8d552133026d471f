#pragma once
#include <string>

namespace zvl {

// Run-time state owned by the nym accounts and reply blocks; part of the one State object (core/state.h).
struct NymState {
  // Spin flag guarding the registry (Nyms) between a lookup and the decryption pass: set by
  // the caller of FindReplyBlock (LockNymRegistry), cleared by FindReplyBlock on return.
  bool NymRegistryLock = false;
  // Where reply-block tags were found: tag + block value + "%" row "$" column "^" start CR LF.
  // Every writer of the registry empties it.
  std::string NymTagCache;
};

}  // namespace zvl
