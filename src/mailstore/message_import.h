#pragma once
// Importing messages into the mail folder shown: a UNIX mailbox, the PGP blocks of a file, or
// a whole file as one message. Each message becomes a new ".ML0" file.
#include <string>
#include <vector>

namespace zvl {

class MailViewer;

namespace importpass {
constexpr int Mailbox = 0, Pgp = 1, Single = 2;
}

// The lines of a file's bytes, whatever ends them (CR LF, LF or a lone CR); NUL and Ctrl-Z
// are ordinary characters. A last line without an end counts.
std::vector<std::string> ImportLines(const std::string& bytes);

// The messages one pass finds, each as its lines:
// - mailbox: each line beginning "From " opens a message that runs to the next one; lines
//   before the first are dropped;
// - PGP: each "-----BEGIN PGP MESSAGE-----" line opens a message that runs to its end line
//   "-----END PGP MESSAGE-----", the next begin line or the end; text around them is dropped;
// - single: the whole file (nothing for an empty one).
// A line on its own at the end of the file opens nothing: it stays with the message before.
std::vector<std::vector<std::string>> SplitImport(const std::vector<std::string>& lines, int pass);

// The pass the import dialog's filter starts with: "PGP Messages" (3) the PGP pass, "Single
// Message Files" (4) the single pass, the others the mailbox pass.
int FirstImportPass(int filterIndex);

// The bytes of one imported message file: the four-line header for the PGP and single passes
// (pseudo-sender line, "From: Imported Message", "Date: ", an empty line), then the lines, each
// ended with CR LF. `date` is the local date of the import.
std::string ImportedMessageFile(const std::vector<std::string>& lines, int pass, double date);

// "Import Messages...": asks for the file, runs the passes and reloads the list.
void ImportMessages(MailViewer& viewer);

}  // namespace zvl
