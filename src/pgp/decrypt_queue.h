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

// Queues a copy of the last message of a mailbox file (the one just appended): from its last
// line that begins with "From " (every such line of a message is escaped, so that is the
// message's own pseudo-sender line) to the end, its lines unescaped, as a temporary file of the
// work folder. The decryption pass files what it decrypts from it and never moves the mailbox.
// Errors are ignored: the message then stays undecrypted in the mailbox.
void AddMailboxMessageToDecryptQueue(const std::string& mailbox);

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
