#pragma once
// The first activation of the main window: it completes the start. A brand-new installation
// makes its folders, asks for the basic settings (PGP back end, Mixmaster folder, Verify
// Connection, statistics interval) and offers to fetch statistics and keys; any other start
// runs the settings check. Both then start the scheduler. Later activations do nothing.
#include <string>

namespace zvl {

// The Activate of frmMain: the first call sets the window's Tag to "Loaded" and runs the
// rest; later calls return at once.
void FirstActivation();

// The first-run set-up of a brand-new installation (inside FirstActivation).
void FirstRunSetup();

// The folder the work folder defaults to: "TMP" in the data folder, private to the user.
std::string DefaultWorkFolder();

// True when the user can make files in the user's own program folder; the first run warns
// when not (neither the program folder nor the user's data folder can be written).
bool UserFolderWritable();

}  // namespace zvl
