#pragma once
// Filing the final text of a queued message file: beside the received file as ".ML1", into the
// parts folder, the folder or mailbox file of its reply block, the duplicates or spam folder;
// and the nym duplicate index "ZVL2NYM.IDX" of the mail folder.
#include <string>

#include "incoming/decrypt_state.h"

namespace zvl {

// Files `file.CurrentFile`. Errors throw std::runtime_error (the pass logs them).
void FileDecryptedMessage(DecryptPass& pass, const DecryptFileState& file);

// True when `id` was filed earlier in this call or is in the nym duplicate index (pruned at
// most once a day, blocks of 30 days or more dropped).
bool IsDuplicateMessage(DecryptPass& pass, const std::string& id);

// Appends the ids filed in this call as a new block of the nym duplicate index; an error is
// logged (it does not stop the pass).
void AppendDedupBlock(const DecryptPass& pass);

// The index file of the mail folder and the KeepDate cell of its last pruning.
inline constexpr char kNymIndexName[] = "ZVL2NYM.IDX";
inline constexpr int kNymIndexRetentionDays = 30;
inline constexpr int kNymIndexPrunedCell = 19;

}  // namespace zvl
