#pragma once
// Message files and mailbox files of the mail store: a stem free for every extension, the
// pseudo-sender line that opens each message file, the mboxrd escape pair and the append that
// never leaves half a message behind.
#include <string>
#include <vector>

namespace zvl {

// A new stem for a message file in `folder`: `prefix` + `length` random characters of A-Z0-9,
// drawn again while any file folder + "/" + stem + ".*" exists (companions such as a saved
// book share a message's stem).
std::string NewMessageStem(const std::string& folder, const std::string& prefix = "", int length = 8);

// "From " + address + " " + the local date as "ddd mmm dd hh:nn:ss yyyy"; no line end.
std::string PseudoSenderLine(const std::string& address, double date);

// The lines of a file's bytes: split at LF, a CR before it cut; a last line without LF counts,
// an LF at the very end opens no empty line.
std::vector<std::string> FileLines(const std::string& bytes);

// mboxrd: a body line that begins with "From " after any run of ">" gets one more ">", so it
// can never pass for a message boundary; the reader takes exactly one off again.
std::string MboxEscapeLine(const std::string& line);
std::string MboxUnescapeLine(const std::string& line);

// Appends bytes to a file (created with mode 0600 when missing). A failed or short write cuts
// the file back to its old length, so a mailbox never ends in half a message. False, with the
// system's description in `error`, on failure.
bool AppendToFile(const std::string& path, const std::string& bytes, std::string& error);

// Appends a message file's full path and a line end to the new-message list ("ZVL2NEW.IDX") of
// the folder that holds it. A failure is ignored: the message is then only not marked new.
void AppendToNewMessageList(const std::string& path);

}  // namespace zvl
