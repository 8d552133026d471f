#pragma once
// The global settings (section 0 of Cnf and the PData cells of language, Secure Mode and the
// dial options) as their dialog shows and stores them: the dial-up credentials list, the
// phone book as the dialog lists it, the language list, the program list of the Dialer page
// and the Secure Mode switch.
#include <array>
#include <string>
#include <vector>

namespace zvl {

struct GlobalSettings {
  std::array<std::string, 3> folders;  // Cnf(0,0..2): work folder, queue folder, wipe command
  std::array<int, 4> cbo{};            // Cnf(0,3..6): PGP version, DOS mode, font size, algorithm
  std::string language;                // PData(0)
  bool secureMode = false;             // PData(68)
  std::string entry;                   // Cnf(0,10), "" for none
  std::string credentials;             // Cnf(0,11), the DialCredentials list
  bool dial = false, hangUp = false;   // PData(54), (55)
  std::array<std::string, 3> more;     // Cnf(0,12..14): minutes, programs, version report
};

// The number of entries of the dialog's four lists, by cbo index.
inline constexpr std::array<int, 4> kGlobalListSizes = {2, 4, 5, 2};

// The settings as the dialog shows them (a list position outside its list shows the first).
GlobalSettings LoadGlobalSettings();
// Writes the cells (folders and wipe command trimmed, the rest as they stand) and sets the
// main window's two dial marks; Secure Mode and the language are the dialog's own steps.
void StoreGlobalSettings(const GlobalSettings& s);

// The language codes of the program folder's "ZVLL-*.DAT" files (matched without regard to
// case): the name from the sixth character up to the first ".", in lower case, sorted.
std::vector<std::string> LanguageCodes();

// The phone book's entry names; a failing read gives what was read before it.
std::vector<std::string> PhoneBookEntries();

// One entry of DialCredentials.
struct DialCredential {
  std::string name, user, password;
};
// The complete entries of a list: at most its first 51 lines (17 entries).
std::vector<DialCredential> ReadDialCredentials(const std::string& list);
// CommitEntryCredentials: the list with the edited entry first and then every other entry
// that the phone book still lists (spelled as the phone book spells it), each once.
std::string CommitEntryCredentials(const std::string& list, const std::string& entry,
                                   const std::string& user, const std::string& password,
                                   const std::vector<std::string>& phoneBook);
// The user name and password stored for an entry (name compared without regard to case).
DialCredential CredentialsOf(const std::string& list, const std::string& entry);

// The program browser's addition: the path put first, unless it is empty, already listed
// (without regard to case) or would make the list reach 10000 characters.
std::string AddProgramToList(const std::string& list, const std::string& path);

// Secure Mode in the dialog's OK, before anything is stored. Switching off is confirmed;
// switching on asks for the passphrase twice until both answers are equal and non-empty, and
// keeps it (every typed copy overwritten). Off: the box is to be checked again; Cancelled: the
// dialog goes back to editing with nothing applied.
enum class SecureModeStep { Go, Cancelled };
SecureModeStep AskSecureModeSwitch(bool boxChecked);
// Stores PData(68) from the box and forgets the passphrase when Secure Mode is off.
void StoreSecureMode(bool boxChecked);

}  // namespace zvl
