#pragma once
// Message files of the mail store, as far as the queueing archive needs them: a stem free for
// every extension and the pseudo-sender line that opens each message file. (The mailbox
// appends and the new-message list belong here too, when their writers need them.)
#include <string>

namespace zvl {

// A new stem for a message file in `folder`: `prefix` + `length` random characters of A-Z0-9,
// drawn again while any file folder + "/" + stem + ".*" exists (companions such as a saved
// book share a message's stem).
std::string NewMessageStem(const std::string& folder, const std::string& prefix = "", int length = 8);

// "From " + address + " " + the local date as "ddd mmm dd hh:nn:ss yyyy"; no line end.
std::string PseudoSenderLine(const std::string& address, double date);

}  // namespace zvl
