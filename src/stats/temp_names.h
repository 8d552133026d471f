#pragma once
#include <string>

namespace zvl {

// A new file in `folder` named with six random characters (as TempFileName draws them) and
// `extension` (".txt", ".htm", or "." for none), created exclusively with mode 0600 so that no
// other process can take or plant the name. Empty when no file can be made.
std::string NewTempFileWithExtension(const std::string& folder, const std::string& extension);

}  // namespace zvl
