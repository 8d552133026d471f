#pragma once
// Split messages (message/partial): the parts wait in the parts folder ("Multi") until every
// part of a set is there; then they are joined into one message in the Inbox, or in the folder
// of the reply block whose passphrase decrypted the first part, and moved to "Trash/Multi".
// AssemblePartialMessages (decrypt_pass.h) runs at the end of every decryption cycle.
#include <string>

namespace zvl {

// The parameters of a partial-message header line.
struct PartialHeader {
  std::string id;
  long number = 0, total = 0;
};

enum class PartialLine {
  Other,     // not a partial-message header
  Rejected,  // one, with a key missing or values that break the rules
  Accepted,
};

// Reads a header line that begins (any case) with "content-type: message/partial" and carries
// id=, number= and total= on the same line, in any order.
PartialLine ParsePartialHeader(const std::string& line, PartialHeader& header);

// The reply-block tag of a pseudo-sender line the decryption pass wrote ("From " + tag + "." +
// ... + "@ZVL2.Decrypt " + date), and the line rewritten for the joined message; false when
// the line is not one.
bool AssembledSenderLine(const std::string& line, double now, std::string& tag,
                         std::string& rewritten);

}  // namespace zvl
