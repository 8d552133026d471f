#pragma once
// The operations of our pgp. Each returns the exit code (0 success) and prints PGP 2.6-like
// messages: results on standard output, problems on standard error.
#include "pgp_options.h"

namespace zvl::pgptool {

// -c, -e, -s and their mixes: one input file, recipients after it.
int EncryptOrSign(const Options& o);
// A file without an operation: decrypt or verify it, or add the keys it holds.
int DecryptOrAddKeys(const Options& o);
// -kv[v] [user] [key ring]: the key listing the program reads back.
int ListKeys(const Options& o);
// -kx[a] key file [key ring]: the key into file + ".asc" (armoured) or ".pgp".
int ExtractKey(const Options& o);
// -ka file, or a key file given without an operation: the keys go onto the ring.
int AddKeys(const Options& o, const std::string& file);
// -kg: GnuPG's own dialogue makes the key pair.
int GenerateKey(const Options& o);

// The output beside the input: its folder and name without the last extension, then ".asc"
// (armoured) or ".pgp".
std::string OutputBeside(const std::string& input, bool armor);

int Fail(const std::string& message);

}  // namespace zvl::pgptool
