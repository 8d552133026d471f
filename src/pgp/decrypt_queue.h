#pragma once
// The decrypt queue: the message files waiting for the background decryption pass
// (St().DecryptQueue, entries 0..DecryptQueueCount-1, oldest first). Every change happens
// under the spin flag DecryptQueueLock: wait (letting events run) while it is set, set it,
// change the queue, clear it, with no event pumping in between. Reading takes no flag.
#include <string>

namespace zvl {

// Adds a file to the end of the queue unless the queue holds exactly the same text; grows the
// storage by 20 entries when it is full. Refreshes the status line's count while no pass runs.
void AddToDecryptQueue(const std::string& path);

// The background pass takes the oldest entry. Entries whose file is gone or is the one
// retrieval is still writing (FileBeingRetrieved, case ignored) are dropped on the way; false
// when no entry is left.
bool TakeFromDecryptQueue(std::string& path);

// Empties the queue (storage and capacity stay).
void EmptyDecryptQueue();

// Asks the scheduler for the background decryption pass (job 6) when none runs and files
// wait.
void RequestDecryptPass();

}  // namespace zvl
