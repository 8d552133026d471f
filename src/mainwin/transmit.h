#pragma once
// One queued message out of the program: over the SMTP connection the send loop opened
// (profiles 15 to 29), or into the UNIX profile's local mailbox file or folder (profile 30).
#include <string>

namespace zvl {

// Sends the queue entry `index` over `profile`. Empty when the message went out (for the UNIX
// profile: was written whole, even when Abort came meanwhile); the abort mark "True" when Abort
// came before an SMTP message was ended; else the error text.
std::string TransmitQueuedMessage(int index, int profile);

// The envelope: MAIL FROM `sender`, then RCPT TO for each comma-separated piece of
// `recipients` (left trimmed and ended by a comma). Empty when all were accepted, else the
// server's text (language text 291 when it gave none); later recipients are then not sent.
std::string AddressSMTP(std::string& recipients, const std::string& sender);

// The recipient list of a control file: a comma and the value of each To, Cc and Bcc line of
// its header block (from the first line that begins with "To: ").
std::string QueuedRecipients(const std::string& controlBytes);

}  // namespace zvl
