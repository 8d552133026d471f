#pragma once
// The nym book window's passphrase pool: timing and position of mouse moves and the timing
// and codes of key presses become values 1 to 64, from which 25-character passphrases are
// drawn over the shared padding alphabet. Every value is also shifted by a uniform draw from
// the system's random source, so each character is uniform whatever the events gave; the
// events still pace how fast the pool fills.
#include <array>
#include <cstdint>
#include <string>

namespace zvl {

inline constexpr int kEntropyPoolSize = 800;
inline constexpr int kPassphraseLength = 25;

class EntropyPool {
 public:
  // One key press with code `key` at time of day `t` (seconds with a fraction); `t2` is the
  // time read again after the value was made. True when a value was added.
  bool AddKey(int key, double t, double t2);
  // One mouse move to (x, y). Moves purely along an axis, or with the last step in x or in y,
  // add nothing and leave the reference position as it was.
  bool AddMouse(int x, int y, double t, double t2);

  // 25 characters from the first 25 values, which leave the pool; empty (pool unchanged) while
  // it holds fewer.
  std::string NextPassphrase();

  int Count() const { return count_; }
  bool Full() const { return count_ >= kEntropyPoolSize; }
  int Value(int i) const { return pool_[i]; }

 private:
  // The gap value of a sample at t; 0 when it must be dropped (same tick or same gap).
  double Gap(double t) const;
  void Add(double v, double t, double g, double t2);

  std::array<std::uint8_t, kEntropyPoolSize> pool_{};
  int count_ = 0;
  double lastSampleTime_ = 0, lastGap_ = 0;
  double mixValue_ = 1.6180339887;
  int lastKey_ = 0;
  long lastMouseX_ = 0, lastMouseY_ = 0, lastStepX_ = 0, lastStepY_ = 0;
};

}  // namespace zvl
