/*
 * Turns key presses and mouse moves into a queue of values from which passphrases are taken.
 * AddKey and AddMouse drop repeated events, Gap measures the time since the last accepted one, and
 * Add mixes both with a running value and a random draw. NextPassphrase takes values from the
 * front.
 */
#include "nym/entropy_pool.h"

#include <cmath>
#include <cstdlib>

#include "chain/padding.h"
#include "platform/random.h"

namespace zvl {

namespace {

// Rounding to the nearest whole number, halves to even.
double RoundEven(double v) { return std::nearbyint(v); }

// Divides by 13 until the limit is met: 5000 with limit 1000 gives about 384.6.
double Shrink(double v, double limit) {
  while (v > limit) v /= 13;
  return v;
}

}  // namespace

double EntropyPool::Gap(double t) const {
  if (t == lastSampleTime_) return 0;
  double g = std::fabs(std::log(std::fabs(t - lastSampleTime_)));
  return g == lastGap_ ? 0 : g;
}

bool EntropyPool::AddKey(int key, double t, double t2) {
  if (Full()) return false;
  double g = Gap(t);
  if (g == 0) return false;
  // Key 70 after 65 gives 70 + 5 = 75; a repeated key gives 0 and is dropped.
  double v = key + std::abs(key - lastKey_);
  if (key == lastKey_) v = 0;
  lastKey_ = key;
  if (v == 0) return false;
  Add(v, t, g, t2);
  return true;
}

bool EntropyPool::AddMouse(int x, int y, double t, double t2) {
  if (Full()) return false;
  double g = Gap(t);
  if (g == 0) return false;
  long dx = std::labs(x - lastMouseX_), dy = std::labs(y - lastMouseY_);
  if (dx * dy == 0 || dx == lastStepX_ || dy == lastStepY_) return false;
  double v = double(x) * y + lastMouseX_ + lastMouseY_ + dx + dy + lastStepX_ + lastStepY_;
  v = Shrink(v, 1000);
  lastStepX_ = dx;
  lastStepY_ = dy;
  lastMouseX_ = x;
  lastMouseY_ = y;
  if (v == 0) return false;
  Add(v, t, g, t2);
  return true;
}

void EntropyPool::Add(double v, double t, double g, double t2) {
  lastSampleTime_ = t;
  lastGap_ = g;
  // The part of t below a whole thousand: 12345.5 gives 345.5.
  double m = (t / 1000 - std::floor(t / 1000)) * 1000;
  double f = Shrink(std::fabs(m * g * g * v * mixValue_), 1e9);
  long whole = static_cast<long>(RoundEven(f)) % 64;
  // The event's value shifted by a uniform draw: uniform whatever the events were.
  long shifted = (whole + static_cast<long>(RandomBelow(64))) % 64;
  // Stored as 1 to 64, so NextPassphrase subtracts 1 for the alphabet index.
  pool_[count_] = static_cast<std::uint8_t>(shifted + 1);
  long mixed = static_cast<long>(RoundEven(f + mixValue_)) % 1000;
  mixValue_ = t2 / 1000 + mixed;
  ++count_;
}

std::string EntropyPool::NextPassphrase() {
  if (count_ < kPassphraseLength) return {};
  const std::string& alphabet = PaddingAlphabet();
  std::string out;
  for (int i = 0; i < kPassphraseLength; ++i) out += alphabet[pool_[i] - 1];
  for (int i = kPassphraseLength; i < kEntropyPoolSize; ++i)
    pool_[i - kPassphraseLength] = pool_[i];
  count_ -= kPassphraseLength;
  return out;
}

}  // namespace zvl
