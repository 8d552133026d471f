#pragma once
// The sweeps over one queued message file: each reads the text line by line into a new
// temporary file, applying the line rules (leading noise dropped, a pseudo-sender line first,
// garbage sections cut out, reply-block tags picked up, marker look-alikes defused, PGP blocks
// handed to the decryption), until a sweep decrypts nothing more.
#include <string>

#include "incoming/decrypt_state.h"

namespace zvl {

// "From " + tag + "." + conventional count + "&" + public-key count + "@ZVL2.Decrypt " + the
// local date "ddd mmm dd hh:nn:ss yyyy". The counts given override the file's (a restarted
// output counts the block that restarted it).
std::string DecryptSenderLine(const DecryptFileState& file);
std::string DecryptSenderLine(const std::string& tag, int conventional, int publicKey);

// A "ReplyBlockTag:" or "RBRcvEnum:" line sets the file's tag: true. False for any other line.
bool TakeTagLine(const std::string& line, DecryptFileState& file);

enum class SweepsResult { Done, Abandoned };

// Runs the sweeps over `file.QueuedFile` (the caller sets it and leaves the rest at its start
// values). On return `file.CurrentFile` holds the final text (a temporary file unless it is
// still the queued file; the caller deletes it). Abandoned: the user cancelled a Diagnostic
// Mode preview. Read and write errors throw std::runtime_error; the sweep's own output is
// deleted first, `file.CurrentFile` is left for the caller to delete.
SweepsResult ProcessQueuedFile(DecryptPass& pass, DecryptFileState& file);

}  // namespace zvl
