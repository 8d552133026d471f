#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace zvl {

// Every random draw of the program comes from the system's random source (getrandom).
// Nothing is ever seeded from the clock: guessable choices would undo the anonymity.
void RandomBytes(void* out, std::size_t n);

// Uniform whole number in [0, bound); 0 when bound is 0.
std::uint32_t RandomBelow(std::uint32_t bound);

// Uniform double in [0, 1), like VB's Rnd.
double RandomUnit();

// `length` characters drawn evenly from `alphabet`.
std::string RandomText(std::size_t length, const std::string& alphabet);

}  // namespace zvl
