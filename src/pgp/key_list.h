#pragma once
// The program's picture of the user's key ring, one form per PGP back end (PData 12):
// KeyList / KeyListCount from the PGP library layer, or PubKeys with PData 14 (count),
// 15 (the key ring file's time at the last full listing) and 16 (the key ring file, "" when
// the kept list does not describe the default ring, "::NoAuto::" when the listing named none)
// from our pgp program's verbose key listing.
#include <string>

#include "core/dos_runner.h"
#include "pgp/pgp_program_runner.h"

namespace zvl {

inline constexpr char kNoAutoKeyRing[] = "::NoAuto::";

// Brings the list of the current back end up to date; shows a message box when that fails.
void LoadKeyList();

// Runs and reads one listing of the command-line program: the default key ring when
// `keyRingFile` is empty (a full listing), else that file. Returns the empty text on success,
// else the message for the caller to show.
//
// A listing whose key ring name names no file keeps the keys it found and leaves PData 16
// empty, so that the next use lists again (rather than throwing the keys away).
std::string ListKeysWithPgp(const std::string& keyRingFile);

// The modification time (a stored date) of the key ring file of that exact name (no pattern:
// "*.*" is a file named so); false when it is not a regular file that can be looked at.
bool KeyRingFileDate(const std::string& path, double& date);

// Runs one command line of the PGP 2.6 back end through St().pgp.programRunner, or
// RunPgpCommandDirect when none is set.
bool RunPgpCommandLine(char windowLetter, const std::string& command,
                       const std::string& outputFile);

// The program's runner: the line goes through the DOS helper (RunDosCommand, waited, in the
// window style of the DOS Mode setting; the "P" letter runs paused).
class DosPgpProgramRunner final : public PgpProgramRunner {
 public:
  bool Run(char windowLetter, const std::string& command, const std::string& outputFile) override;
};

// The default runner: /bin/sh -c command, waited for at most 300 s (not killed after); its
// standard output and error appended to `outputFile` unless that is empty (then inherited).
// Descriptors the caller left open without close-on-exec (a PGPPASSFD pipe) are inherited.
// While the program clock holds a signing moment, the child finds it in ZVL_PGP_STAMP
// ("YYYYMMDDTHHMMSS", GMT), which our pgp hands to GnuPG as the signature time. True when the
// command ran to its end with exit status 0.
bool RunPgpCommandDirect(char windowLetter, const std::string& command,
                         const std::string& outputFile);

// The name of the environment variable that carries the signing moment to our pgp.
inline constexpr const char* kPgpStampVariable = kSigningTimeVariable;

}  // namespace zvl
