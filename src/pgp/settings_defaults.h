#pragma once
// The defaults and normalisations of the settings check, each a step of its own so the
// frame (settings_check.cpp) reads as the list of steps it runs.
#include <string>

namespace zvl {

// Every section: the work and queue folders trimmed without a trailing "/", empty ones
// given their defaults (the work folder "TMP" of the user's own in the data folder, the
// queue folder "Queue" in the user's own program folder), the wipe command's default, and
// PData 10..13 made the working copies of Cnf(0,0), (0,2), (0,3), (0,4).
void CompleteGlobalDefaults();

// Whether a work folder path is too long for the outside programs the work folder is handed
// to: no room left for a temporary file name within the system's path length limit.
bool WorkFolderTooLong(const std::string& folder);

// The Mixmaster folders stripped; empty list, key ring and statistics file names given
// "type2.lis", "pubring.mix" and "mixmaste.htm".
void CompleteMixmasterDefaults();

// MIXPATH (as it stands, `mixPath`) replaces the configuration folder Cnf(1,19) while a
// Mixmaster program folder is set, unless the configuration folder is empty and MIXPATH names
// the program folder (case ignored).
void ApplyMixPath(const std::string& mixPath);

// The numbers of the automatic hop choice: the minimum uptimes Cnf(1,10) and (1,17) made
// absolute, the minimum distance Cnf(1,12) rounded down to a whole number, then absolute.
void NormaliseRemailerNumbers();

// A number as plain decimal text ("." separator, no leading blank): "98.5", "2", "0".
std::string PlainNumber(double value);

}  // namespace zvl
