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

// Where the functions above draw from. The program always uses the system source; tests put
// a scripted source in its place (ScriptedRandom) to pin down which entry a draw picks.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  virtual void Bytes(void* out, std::size_t n) = 0;
  // Both default to drawing from Bytes.
  virtual std::uint32_t Below(std::uint32_t bound);
  virtual double Unit();
};

// The system's source (getrandom).
RandomSource& SystemRandom();

// Makes `source` the one every draw uses; nullptr restores the system source. The caller keeps
// `source` alive while it is in place (ResetState puts the system source back).
void SetRandomSource(RandomSource* source);

// Puts a source in place for one scope and restores the one before on leaving it.
class ScopedRandomSource {
 public:
  explicit ScopedRandomSource(RandomSource& source);
  ~ScopedRandomSource();
  ScopedRandomSource(const ScopedRandomSource&) = delete;
  ScopedRandomSource& operator=(const ScopedRandomSource&) = delete;

 private:
  RandomSource* previous_;
};

}  // namespace zvl
