#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/connection_state.h"
#include "pgp/key_windows.h"
#include "pgp/mix_list_cache.h"
#include "pgp/pgp_results.h"

namespace zvl {

class KeyRingModel;
class KeyChooserModel;
class PgpProgramRunner;

// Run-time state owned by the PGP layer, keys and remailer directory; part of the one State object
// (core/state.h).
struct PgpState {
  MixListCacheRecord MixListCache;  // the Mixmaster list file's lines (mix_list.h)
  // The PGP library back end's key list (key_list.h): entries 0..KeyListCount-1 are filled.
  std::vector<KeyInfo> KeyList;
  int KeyListCount = 0;
  // Runs the command lines of the PGP 2.6 back end (pgp_program_runner.h). Null: they run
  // directly (RunPgpCommandDirect, key_list.h), through RunPgpCommandLine.
  PgpProgramRunner* programRunner = nullptr;
  // The output file of the last PGP or Mixmaster command line that failed, kept for the DOS
  // error window; replacing it deletes the file it named (pgp_encrypt.h, KeepDosErrorFile).
  std::string DosErrorFile;

  // True while a key is chosen for signing (key_choice.h); ChooseKey clears it.
  bool ChooseKeyForSign = false;
  // Shows the key windows modally over their models (key_windows.h).
  KeyWindows* keyWindows = &NullKeyWindows();
  // The key chooser of the PGP 2.6 back end stays loaded between choices.
  std::shared_ptr<KeyChooserModel> KeyChooser;
  // The main window's connection test, asked before a Get Keys button is offered and before
  // network jobs (connection_state.h); the null one: always on-line.
  ConnectionState* connection = &NullConnection();
  // Whether the main window's Send box may be used: false while no send profile and no UNIX
  // profile is enabled (the account profile check keeps it; the main window shows it).
  bool SendSwitchEnabled = true;
};

}  // namespace zvl
