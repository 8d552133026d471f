#pragma once
#include <string>

namespace zvl {

// Makes PGP 2.6's "config.txt" in `pgpFolder` hold the three entries the program relies on
// ("Armorlines = 0", "MyName = YouForgotToSpecifySignID", "EncryptToSelf = OFF"), asking the
// user before it rewrites the file. Returns the empty text when the file was right or has been
// rewritten; language text 43 + CR LF when the user declined; language text 43, CR LF, the
// error and CR LF when the file could not be read or written.
std::string WritePgpConfig(const std::string& pgpFolder);

}  // namespace zvl
