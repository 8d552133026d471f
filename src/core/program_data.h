#pragma once
// The program data file "ZVLData.DAT" in the data folder: PData, the remailer list RString,
// the statistics RemStats, the cached key listing PubKeys (PGP 2.6 command line only) and the
// remembered dates KeepDate. The shipped initial copy "ZVLData.NEW" carries "---BrandNew".
#include <string>

namespace zvl {

inline constexpr char kProgramDataFileName[] = "ZVLData.DAT";
inline constexpr char kProgramDataInitialName[] = "ZVLData.NEW";
inline constexpr char kProgramDataTempName[] = "ZVLData.tmj";  // the new copy while saving
inline constexpr char kProgramDataMarker[] = "ZORVEL_DATA";
inline constexpr char kProgramDataTitle[] = "Zorvel Program Data File";
inline constexpr char kDataFileVersion[] = "2.1.4";
inline constexpr char kBrandNewMarker[] = "---BrandNew";

// The fourteen header lines both data files begin with (marker, title, warning, the time of
// writing, the version), each ending in CR LF.
std::string DataFileHeader(const std::string& marker, const std::string& title);

// The text a stored date is written as: one fixed form whatever the locale
// ("yyyy-mm-dd hh:nn:ss", the time alone when the date part is zero, the date alone at
// midnight).
std::string KeepDateText(double date);
// Reads a stored date back (the fixed form or any general date form); false when the text
// holds no date, which leaves the caller's date as it was.
bool ParseKeepDate(const std::string& text, double& date);

// Copies the four configuration cells the rest of the program reads from PData:
// 10 work folder, 11 wipe command, 12 PGP back end, 13 DOS window mode.
void CopyConfigCellsToPData();

// Writes the whole file (replacing it as a whole). Returns the empty text, or an error text
// that the caller reports; the old file is then left as it was. Refuses when the file could not
// be read cleanly at start-up (ProgramDataSaveBlocked).
std::string SaveProgramData();

// Reads the file into the tables and sets DataBrandNew; reports its own errors in a message
// box. A file that is missing leaves the tables as they are.
void LoadProgramData();

}  // namespace zvl
