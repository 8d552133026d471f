#pragma once
// The account profile checks of the settings check. Only enabled profiles (column 0 holding
// the number 1) are looked at; a profile with a problem is switched off (column 0 emptied)
// and a group of warning lines naming it is added to the warning text.
#include <string>

namespace zvl {

// Mail retrieval profiles, UserProf rows 0 to 14: target, server and user name, interval
// (at least 5 minutes), size limit. Adds to `warnings`.
void CheckRetrievalProfiles(std::string& warnings);

// Send profiles, rows 15 to 29, and the UNIX profile, row 30; then the main window's Send box
// is usable exactly when one of them is still enabled (and unticked when none is).
void CheckSendProfiles(std::string& warnings);

// News profiles, rows 31 to 45: target, server, interval, newsgroups, and the presence of the
// encrypted-subject library when a filter uses "esub:" (its warning follows the groups).
void CheckNewsProfiles(std::string& warnings);

// The label of a profile in its warning group: its name, or its number within its kind
// (1 to 15) with one leading blank.
std::string ProfileLabel(const std::string& name, int number);

}  // namespace zvl
