#pragma once
#include <string>

namespace zvl {

class Timer;

// Run-time state owned by the nym accounts and reply blocks; part of the one State object
// (core/state.h).
struct NymState {
  // Spin flag guarding the registry (Nyms) between a lookup and the decryption pass: set by
  // the caller of FindReplyBlock (LockNymRegistry), cleared by FindReplyBlock on return.
  bool NymRegistryLock = false;
  // Where reply-block tags were found: tag + block value + "%" row "$" column "^" start CR LF.
  // Every writer of the registry empties it.
  std::string NymTagCache;
  // The nym accounts window: whether it is open, and its command inbox NymRegistryCommand
  // (set by the window while it is open; "P" asks it to reload the registry).
  bool NymConfigOpen = false;
  Timer* NymRegistryCommand = nullptr;
};

// Names of the nym registry's columns. The configuration file stores the tables by number
// ("-=-Nyms", "-=-KeyPass"), so the names never change what is stored.
namespace NymsCol {
enum Col : int {
  Address = 0,      // the account address; the first empty one ends the table
  CurrentSets = 1,  // the record set of the last update (scrambled in the file)
  PriorSets = 2,    // earlier record sets, newest first (scrambled in the file)
  AccountKey = 3,   // the user ID of the account key
};
}  // namespace NymsCol
namespace KeyPassCol {
enum Col : int { UserId = 0, Passphrase = 1 };  // Passphrase: scrambled, without "@@@"
}  // namespace KeyPassCol

}  // namespace zvl
