#pragma once
// The one place where a path chosen anywhere (the explorer and its recent list, the Open menu,
// the viewer's attachments and links, the help pages) is opened by its kind: folders and
// other files through the desktop's "open" action (xdg-open), message books and nym books in
// the program's book windows, queued messages in the preview window, replay files through
// their book.
#include <string>
#include <vector>

#include "platform/desktop.h"

namespace zvl {

// Opens `path` by its kind. True when it was handled (opened, passed on, or answered with a
// message), false when nothing exists at the path. Web and mail addresses ("http://",
// "https://", "ftp://", "mailto:") go to the desktop as they are. A path that begins with a double
// quote is cut to the text between it and the next one. `newWindow` (books only): false loads the
// book into an open window of its kind, true asks for a new window; a book already open only brings
// its window forward. A file the desktop would open is first asked about when it is executable, a
// script, a desktop entry or of no known kind.
bool OpenDocument(const std::string& path, bool newWindow);

// True when opening the file could run a program: it is executable, begins with "#!", is a
// desktop entry or a script by its type, or its type is unknown.
bool OpeningMayRunProgram(const std::string& path);

// Hands an argument list to the desktop in St().desktop.
// A failure is shown to the user, with what the opener said; false then.
bool HandToDesktop(const std::vector<std::string>& argv);

// How long a program handed to the desktop is watched for an early failure.
inline constexpr int kOpenerWatchMs = 5000;

// Starts a program from an argument list (never through a shell) on its own, in a new session
// with no terminal input, and does not wait for it to end. It is watched for up to `watchMs`
// ms while events run: an opener that fails at once (xdg-open without an application for the
// file, a browser that cannot start) ends with a non-zero status, and that is a failure, with
// what it wrote on its error channel (else its status) in `error`. A program still running
// after the watch counts as started and is left to itself. False too when it cannot be found
// or started.
bool StartDetachedProgram(const std::vector<std::string>& argv, std::string* error = nullptr,
                          int watchMs = kOpenerWatchMs);

// The program's desktop: StartDetachedProgram with the opener's watch.
Desktop& ProgramDesktop();

}  // namespace zvl
