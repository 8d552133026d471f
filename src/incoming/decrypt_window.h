#pragma once
// frmDecrypt: the never-shown window that hosts the background decryption pass. Loading it
// enables its 200 ms timer tmrDecrypt; the tick disables the timer, runs the pass and unloads
// the window, whose unload clears DecryptRunning. Scheduler job 6 sets DecryptRunning and
// loads it.
#include "platform/timer.h"

namespace zvl {

class BlockDecrypter;

class DecryptWindow {
 public:
  explicit DecryptWindow(BlockDecrypter* decrypter);
  bool Loaded() const { return loaded_; }

 private:
  void Tick();
  void Unload();
  BlockDecrypter* decrypter_;
  bool loaded_ = true;
  Timer tmrDecrypt_;
};

// Loads the window unless one is loaded; the pass runs on the first tick with `decrypter`
// (PgpBlockDecrypter when null).
void LoadDecryptWindow(BlockDecrypter* decrypter = nullptr);

// Whether the window is loaded (between its load and its unload).
bool DecryptWindowLoaded();

}  // namespace zvl
