#pragma once
#include <functional>
#include <string>
#include <vector>

#include "pgp/mix_list_cache.h"
#include "pgp/pgp_results.h"

namespace zvl {

// Run-time state owned by the PGP layer, keys and remailer directory; part of the one State object (core/state.h).
struct PgpState {
  MixListCacheRecord MixListCache;  // the Mixmaster list file's lines (mix_list.h)
  // The PGP library back end's key list (key_list.h): entries 0..KeyListCount-1 are filled.
  std::vector<KeyInfo> KeyList;
  int KeyListCount = 0;
  // Runs one command line of the PGP 2.6 back end: window letter ("P", "D", lower case when
  // the line carries a display text), command, output file ("" for none); true on success.
  // Unset: RunPgpCommandDirect (key_list.h), through RunPgpCommandLine.
  std::function<bool(char, const std::string&, const std::string&)> RunCommandLine;
};

}  // namespace zvl
