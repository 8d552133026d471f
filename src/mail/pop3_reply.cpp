/*
 * Judges single POP3 lines by their text alone and keeps no state between calls, so reading a
 * block up to its end is up to the caller.
 */
#include "mail/pop3_reply.h"

#include <cctype>
#include <sstream>

namespace zvl {

namespace {

bool StartsNoCase(const std::string& s, const char* prefix) {
  std::size_t i = 0;
  // Only the received character is folded, so the prefix itself has to be in capitals.
  for (; prefix[i]; ++i)
    if (i >= s.size() || std::toupper(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

}  // namespace

std::optional<PopStatus> ParsePopStatus(const std::string& line) {
  PopStatus status;
  std::size_t len = 0;
  if (StartsNoCase(line, "+OK")) {
    status.ok = true;
    len = 3;
  } else if (StartsNoCase(line, "-ERR")) {
    len = 4;
  } else {
    return std::nullopt;
  }
  if (line.size() == len) return status;
  // A longer word such as "+OKAY" is thus no status at all.
  if (line[len] != ' ') return std::nullopt;
  status.text = line.substr(len + 1);
  return status;
}

bool UnstuffPopLine(std::string& line) {
  // Tested before a dot is taken off: a stuffed ".." becomes the text "." and does not end the
  // block.
  if (line == ".") return true;
  if (!line.empty() && line[0] == '.') line.erase(0, 1);
  return false;
}

bool PopCommandIsMultiLine(const std::string& command) {
  std::istringstream in(command);
  std::string verb, arg;
  in >> verb >> arg;
  for (auto& c : verb) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (verb == "RETR" || verb == "TOP" || verb == "CAPA") return true;
  return (verb == "LIST" || verb == "UIDL") && arg.empty();
}

}  // namespace zvl
