#pragma once
// Random padding of remailer layers, and the 64-character alphabet it is drawn from (the nym
// books' passphrase generator draws from the same table).
#include <ostream>
#include <string>

namespace zvl {

// The Base64 alphabet: 64 distinct printable characters, one per draw.
const std::string& PaddingAlphabet();

// One character of the alphabet: position floor(r * 64) for a uniform draw r.
char RandomPaddingChar();

// The padding size in bytes the padding text asks for: its leading number (0 when none) times
// 1024, capped at 512000; with an "r" anywhere (any case) a random size between half and all
// of it. 0 means no padding block at all; a negative size gives a block without lines.
long PaddingBytes(const std::string& paddingText);

// The padding block for a size in bytes: an empty line, "-----BEGIN GARBAGE-----", floor(S/64)
// lines of 62 random characters, "-----END GARBAGE-----", every line ended by CR LF. Empty
// for a size of 0.
std::string PaddingBlock(long sizeBytes);

// Appends the padding block the padding text asks for to an open stream.
void WriteGarbagePadding(std::ostream& out, const std::string& paddingText);

}  // namespace zvl
