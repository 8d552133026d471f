#pragma once
// The addresses the fetch engine understands, as plain text rules.
#include <string>

namespace zvl {

// ParseHostPort: "http://" or "https://" (any case) + host + path, the port taken out into
// `port` (0 for none) and the host into `host`; empty when it is no HTTP address.
std::string ParseHostPort(const std::string& address, std::string& host, int& port);

// True for an address that begins with "http:" or "https:" (any case).
bool IsHttpAddress(const std::string& address);

// An HTTP address with "\" made "/" and the slashes after the scheme made "//":
// "HTTP:\\host" and "http:/host" both become "http://host".
std::string NormalizeHttpAddress(const std::string& address);

// The address of the second attempt: `tried` + "/" when it has a path whose last segment has
// no "." and does not end in "/"; empty when no second attempt is made.
std::string FolderRetryAddress(const std::string& base);

}  // namespace zvl
