#pragma once
// What the desktop knows about file types, read from its own files: the shared MIME
// database, the default applications (mimeapps.list) and the desktop entries of installed
// programs. Nothing is ever written.
#include <map>
#include <string>
#include <vector>

namespace zvl {

// The MIME type the shared MIME database gives a file name ("text/plain"), empty when none.
std::string MimeTypeOfName(const std::string& fileName);

// The desktop file id of the default application for a MIME type, empty when none.
std::string DefaultApplicationFor(const std::string& mimeType);

// The [Desktop Entry] group of an installed, not hidden desktop file with an Exec line; false
// when there is none.
bool ReadDesktopEntry(const std::string& id, std::map<std::string, std::string>& entry);

// The Exec line of a desktop file split into arguments, with `file` in place of its file or
// URL field code (appended when it has none) and the other field codes removed.
std::vector<std::string> ExpandDesktopExec(const std::string& exec, const std::string& file);

}  // namespace zvl
