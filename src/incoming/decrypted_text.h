#pragma once
// Puts a decrypted PGP text into the sweep's output: either in place of its block between
// marker lines, or, for an encrypted whole inner message, as the new output (the restart),
// with the decryption details as header lines. Recognises nym-server acknowledgements on the
// way and records them in "AckSend.txt".
#include <string>

#include "incoming/decrypt_state.h"

namespace zvl {

// What the block decryption hands over.
struct DecryptedBlock {
  int Mode = 0;  // 0 public-key, 1 clear-signed, 4 not encrypted, 5 conventional, 7 newer format
  std::string BeginLine, EndLine;
  std::string NormalizedFile;  // the decrypted text, CR LF line ends
  std::string SignatureText;   // the library's signature result line
  bool LibraryBackEnd = true;
};

// Writes the text; true when it restarted the output (the sweep then ends). The file's tag,
// Partial, Restarted and MessageId may change. Read and write errors throw.
bool InsertDecryptedText(SweepIo& io, const DecryptedBlock& block);

// Appends the entry (its lines CR LF-ended) with an empty line before and after to
// "AckSend.txt" in `inboxFolder`, unless a line of the file equals `firstLine`. Errors are
// ignored: a failed record never touches the message.
void RecordAcknowledgement(const std::string& inboxFolder, const std::string& entry,
                           const std::string& firstLine);

// The marker lines of a decrypted block: begin and end line with "-" made "=", "PGP" made
// "CONVENTIONAL" for a conventional block, "UNSIGNED PGP" in the begin line of an unsigned
// non-conventional block (`unsignedBegin`: library back end, no signature).
std::string MarkerLine(std::string line, int mode, bool unsignedBegin);

}  // namespace zvl
