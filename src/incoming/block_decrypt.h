#pragma once
// The decryption of one PGP block met by a sweep: the block is copied into a file of its own,
// analysed (the PGP library's analysis, or the packet probe with the PGP 2.6 command line),
// tried with passphrases until one opens it or none is left, checked for binary content and
// handed to InsertDecryptedText. A block that stays closed is written back unchanged behind a
// "!Decrypt Error!" line naming the reason.
//
// Passphrases tried: public-key blocks the stored key passphrases (KeyPass, the rows of the
// recipient's key first), then the empty one, then (option) one asked for; conventional blocks
// the reply-block passphrases, the next slot of the block that opened the last layer first,
// else slot 0 of the most recently used blocks, then every slot, then those tried on earlier
// blocks of the file again.
#include <cstdint>

#include "incoming/decrypt_state.h"

namespace zvl {

class PgpBlockDecrypter : public BlockDecrypter {
 public:
  // The PGP library's analysis of a block file (spgpanalyzefileex's form); tests give their own.
  using AnalyzeFunction = std::int32_t (*)(const char* path, char* buffer, std::int32_t size);
  explicit PgpBlockDecrypter(AnalyzeFunction analyze = nullptr);
  BlockOutcome DecryptBlock(const std::string& beginLine, SweepIo& io) override;

 private:
  AnalyzeFunction analyze_;
};

}  // namespace zvl
