#include "core/message_file.h"

#include "core/mail_date.h"
#include "core/util_file.h"

namespace zvl {

std::string NewMessageStem(const std::string& folder, const std::string& prefix, int length) {
  std::string dir = StripTrailingBackslash(folder);
  std::string stem;
  do {
    stem = prefix + RandomName(length);
  } while (!SafeDir(dir + "/" + stem + ".*").empty());
  return stem;
}

std::string PseudoSenderLine(const std::string& address, double date) {
  return "From " + address + " " + FormatMailDate(1, date);
}

}  // namespace zvl
