#pragma once
// The two questions asked before work that reads or changes settings starts. Both only read
// the busy flags their owners keep; neither changes anything.
#include <string>

namespace zvl {

// Whether work that depends on a settings section runs now. `section` is one of the names
// CheckSettings takes ("" for all, "Global", "Remailers", "Send", "Retrieval", "News",
// "Addresses", "Books", "Stats", "Ret", "Nyms"), compared exactly, case included; any other
// text is never busy. While the settings check runs, every section is busy.
// "Send" is busy while a book or nym book window works, and also while the outgoing queue is
// being sent, so a send profile is never changed under the sender's feet.
bool IsSectionBusy(const std::string& section);

// Whether a configuration dialog is applying its settings (any of SettingsApplying 0..6,
// the retrieval settings dialog included); the scheduler starts no work while it is.
bool IsSettingsBeingApplied();

}  // namespace zvl
