#pragma once
#include <string>

namespace zvl {

// Waits, pumping pending events, while NymRegistryLock is set, then sets it. The caller then
// calls FindReplyBlock, which clears it.
void LockNymRegistry();

// Finds the registry record (Nyms column 1 before 2, rows in order up to the first empty
// account address) whose tag line holds exactly `tag`. Out: the block value ("#" + number,
// or empty), the cell (row, column) and the 1-based start of the tag in that cell, all -1
// when not found; with `wantText`, the record text from the tag up to the next
// "---block"/"---endblock" (empty when not found). A repeated tag is answered from
// NymTagCache when the cell still holds it. Clears NymRegistryLock, found or not.
void FindReplyBlock(const std::string& tag, std::string& blockValue, int& row, int& column,
                    bool wantText, std::string& text, long& start);

}  // namespace zvl
