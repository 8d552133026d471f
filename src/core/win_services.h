#pragma once
// The few places where the program reads the system directly: the time-zone offset and the
// system settings the program looks up, answered by a shell layer (the MIME database
// and the desktop files for file associations, folders of the user's own for the shell
// folders). Nothing is ever written.
#include <string>
#include <variant>
#include <vector>

#include "platform/desktop_database.h"  // MimeTypeOfName, DefaultApplicationFor ...

namespace zvl {

// Local time minus GMT, in days, whole minutes, from the system's time-zone database in one
// reading of the program clock.
double GetTimeZoneOffset();

// Registry hives by their handles.
namespace hive {
constexpr long ClassesRoot = 0x80000000L, CurrentUser = 0x80000001L, LocalMachine = 0x80000002L;
}

// An open key: which hive and sub key the shell layer is asked about.
struct RegKey {
  long hive = hive::ClassesRoot;
  std::string subKey;
};

// A value read: nothing, a text (type 1) or a number (type 4).
using RegValue = std::variant<std::monostate, std::string, long>;

constexpr long kRegNotFound = 2;  // the code for a value that cannot be queried

// Reads one value of an open key ("" reads the key's default value): 0 on success, else
// kRegNotFound; `value` is left untouched on failure.
long RegReadValue(const RegKey& key, const std::string& valueName, RegValue& value);

// The value as text (a number as its decimal digits); empty when missing or unreadable.
// `hive` 0 means the classes root and is written back as hive::ClassesRoot.
std::string RegGetString(const std::string& subKey, const std::string& valueName, long& hive);
std::string RegGetString(const std::string& subKey, const std::string& valueName, const long& hive);

// The program registered to open `file` (by its name's type in the MIME database and the
// desktop's default application for that type), as an argument list with `file` as one
// argument of its own: it is never pasted into a command line a shell reads. Empty when no
// handler is registered or anything fails.
std::vector<std::string> GetAssociatedProgram(const std::string& file);

// The argument list that opens a text file in the desktop's viewer for text (the program
// registered for ".txt" files, else xdg-open); `path` is one argument of its own.
std::vector<std::string> TextViewerCommand(const std::string& path);

// The argument list that opens a text file for editing: the user's $VISUAL, else $EDITOR
// (either may carry options, split at blanks), else xdg-open; `path` is one argument of its
// own, appended last.
std::vector<std::string> TextEditorCommand(const std::string& path);

// An argument list written as one line a POSIX shell would read back the same (each argument
// in single quotes where needed), for showing and logging only.
std::string CommandLineText(const std::vector<std::string>& argv);

}  // namespace zvl
