/*
 * Runs the decryption pass from a timer: loading puts a window object into the shared state, and
 * its first tick does the whole pass before it unloads.
 */
#include "incoming/decrypt_window.h"

#include <memory>

#include "core/state.h"
#include "incoming/decrypt_pass.h"

namespace zvl {

namespace {
constexpr int kDecryptTickMs = 200;
}  // namespace

DecryptWindow::DecryptWindow(BlockDecrypter* decrypter)
    : decrypter_(decrypter), tmrDecrypt_(St().timers, [this] { Tick(); }) {
  tmrDecrypt_.SetInterval(kDecryptTickMs);
  tmrDecrypt_.SetEnabled(true);
}

void DecryptWindow::Tick() {
  // Disabled first, because the pass pumps events and a further tick could otherwise start a
  // second pass inside it.
  tmrDecrypt_.SetEnabled(false);
  DecryptPendingMessages(decrypter_);
  Unload();
}

void DecryptWindow::Unload() {
  loaded_ = false;
  St().DecryptRunning = false;
}

void LoadDecryptWindow(BlockDecrypter* decrypter) {
  auto& host = St().incoming.DecryptHost;
  if (host && host->Loaded()) return;
  host = std::make_shared<DecryptWindow>(decrypter);
}

bool DecryptWindowLoaded() {
  const auto& host = St().incoming.DecryptHost;
  return host && host->Loaded();
}

}  // namespace zvl
