#pragma once
// The storage of the decrypt queue (St().DecryptQueue), shared by the queue's own functions
// (pgp/decrypt_queue.h, which hold its spin flag around a change) and the start-up, which
// queues again the received files whose filing a crash cut short before anything else runs.
#include <string>

namespace zvl {

// Adds `path` to the end of the queue unless the queue holds exactly the same text; grows the
// storage by 20 entries when it is full. False when it was there already.
bool StoreInDecryptQueue(const std::string& path);

}  // namespace zvl
