#pragma once
// The reply-block records of the nym registry (Nyms, KeyPass) and the two operations of a nym
// book window that write them. A record set, CR LF lines:
//   ---block  account@nym.example            ("  " + account on the set's first record only)
//   <TAB>Tag:     TAG  #n
//   <TAB>Created: 17-Dec-2026 04:40
//   <TAB>Used:    N/A
//   <TAB>Expires: ... / Chain:   ... / Folder:  ... or File:    ...   (when there is one)
//   passphrase lines
//   ---block  (next record) ...
//   ---endblock
#include <cstddef>
#include <string>

#include "nym/nym_book.h"
#include "nym/nym_book_file.h"

namespace zvl {

inline constexpr std::size_t kRegistryTextLimit = 31000;  // a record set and the prior sets
inline constexpr int kRegistryRows = 201;

// What BuildBlockRecords found, for the status line.
struct BlockRecordCount {
  int passphrases = 0;
  int activeBlocks = 0;
};

// The record set of the book's active reply blocks that carry at least one passphrase
// ("Encrypt-Key: ", "Encrypt-3DES: ", "Encrypt-CAST: " values of their hops); empty when there
// is none. With BookChanged set, the book's BlockTags and BlockChains are emptied first.
// `account` and `maxDate` are the texts of the window's account and Max-Date boxes.
std::string BuildBlockRecords(NymBook& book, const std::string& account, const std::string& maxDate,
                              BlockRecordCount* count = nullptr);
// The status line after BuildBlockRecords: "3 <134> 2 <135>".
std::string BlockRecordStatus(const BlockRecordCount& count);

// Adds the window's account to the registry or updates it; with `updateBlocks` its current
// record set moves to the prior sets and the book's new set becomes current. Asks for the
// account key's passphrase when the account is new, and whether to store a changed account
// key. Empties NymTagCache, saves the settings and tells the nym accounts window. False when
// the account was not stored (the registry is full); NymRegistryLock is clear however it ends.
// `status` receives the status line of the record build (unchanged without `updateBlocks`).
bool UpdateNymRegistry(NymBook& book, const NymBookControls& controls, bool updateBlocks,
                       std::string& status);

// The prior record sets cut to at most 31000 characters: sets with no date go first (oldest
// first), then sets never used (earliest created first), then the least recently active. At
// most the 101 newest sets are kept; the empty text when no choice of sets fits. `limit` is
// for tests that want short texts.
std::string PrunePriorRecords(const std::string& prior, std::size_t limit = kRegistryTextLimit);

}  // namespace zvl
