// pgp: our program in place of PGP 2.6. It takes the command lines Zorvel gives (batch
// encryption, signing and decryption, key listing, extraction, adding keys, making a key pair)
// and does the work with GnuPG in the user's GnuPG home.
#include <cstdio>
#include <string>
#include <vector>

#include "pgp_commands.h"
#include "pgp_options.h"

using namespace zvl::pgptool;

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  Options o = ParseCommandLine(args);
  if (!o.error.empty()) return Fail(o.error);
  if (!o.keyCommand.empty()) {
    char what = o.keyCommand[0];
    if (what == 'v') return ListKeys(o);
    if (what == 'x') return ExtractKey(o);
    if (what == 'g') return GenerateKey(o);
    if (what == 'a') {
      if (o.args.empty()) return Fail("-ka needs a key file");
      return AddKeys(o, o.args[0]);
    }
    return Fail("the key command -k" + o.keyCommand + " is not supported");
  }
  if (o.letters.find_first_of("ces") != std::string::npos) return EncryptOrSign(o);
  if (!o.letters.empty()) return Fail("-a and -t need -c, -e or -s");
  if (o.args.empty()) {
    std::fprintf(stderr,
                 "usage: pgp [+bat] -c|-e|-s|-se[a][t] file [recipients] [-u user] [-o out]\n"
                 "       pgp [+bat] file [-o out]    pgp -kv [user] [ring]\n"
                 "       pgp -kxa key file [ring]    pgp -ka file    pgp -kg\n"
                 "The passphrase is read from the descriptor named by PGPPASSFD.\n");
    return 1;
  }
  return DecryptOrAddKeys(o);
}
