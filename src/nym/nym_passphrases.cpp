// The passphrase generator of the nym book window: gathering events into the pool, the R
// button and Replace Passphrases.
#include <chrono>
#include <cmath>

#include "chain/hop_text.h"
#include "core/language.h"
#include "core/state.h"
#include "core/util_text.h"
#include "nym/nym_editor.h"

namespace zvl {

namespace {

constexpr int kEscape = 27;

// The first place of `name` in `text` from `from` on, compared without regard to case.
std::size_t FindNameNoCase(const std::string& text, const std::string& name, std::size_t from) {
  // The position is used on the original text, so Lower must keep the length unchanged.
  return Lower(text).find(Lower(name), from);
}

}  // namespace

double NymEditor::TimeOfDay() const {
  using namespace std::chrono;
  double s = duration<double>(St().clock->Now().time_since_epoch()).count();
  // The remainder keeps the value below 86400 and lets it wrap each day: 90000 seconds become
  // 3600.
  return std::fmod(s, 86400.0);
}

void NymEditor::GatherKey(int& key) {
  // Escape always cancels a waiting command, whether or not the press becomes a sample.
  if (key == kEscape) {
    PassphraseWait = 0;
    lblStat.clear();
    progressVisible = false;
  }
  if (pool.Full()) {
    keyPreview = false;
    progressVisible = false;
  } else {
    // The first reading is stored before the call, so the two times are taken in a known order.
    double t = TimeOfDay();
    pool.AddKey(key, t, TimeOfDay());
  }
  // Runs even when the pool was full and took no sample, because a waiting command is completed
  // there.
  AfterGather(&key);
}

void NymEditor::GatherMouse(int x, int y) {
  // Mouse moves count only while collecting is switched on; key presses have no such test.
  if (!keyPreview) return;
  if (pool.Full()) {
    keyPreview = false;
    progressVisible = false;
  } else {
    double t = TimeOfDay();
    pool.AddMouse(x, y, t, TimeOfDay());
  }
  AfterGather(nullptr);
}

void NymEditor::ShowProgress() { progressValue = std::min(pool.Count(), kPassphraseLength); }

// Moves a waiting command on after each event. PassphraseWait is 0 when idle, 1 while the R button
// waits, 2 while ReplacePassphrases waits and 3 once its samples suffice. State 1 is finished
// here; state 2 only becomes 3, since the loop in ReplacePassphrases draws for itself.
void NymEditor::AfterGather(int* key) {
  if (PassphraseWait != 1 && PassphraseWait != 2) return;
  // A key pressed during the wait serves as a sample and must not also be typed into a box.
  if (key) *key = 0;
  if (pool.Count() < kPassphraseLength) {
    ShowProgress();
    return;
  }
  if (PassphraseWait == 2) {
    PassphraseWait = 3;
    return;
  }
  std::string drawn = pool.NextPassphrase();
  progressVisible = false;
  keyPreview = true;
  PassphraseWait = 0;
  lblStat.clear();
  TxtPassChange(drawn + txtPass);
}

// Draws at once when the pool holds enough. Otherwise it only sets state 1 and returns, and
// AfterGather draws when a later event completes the samples.
void NymEditor::CmdRandomClick() {
  if (pool.Count() < kPassphraseLength) {
    PassphraseWait = 1;
    ShowProgress();
    progressVisible = true;
    lblStat = Lang(LangId::MoveMouseForRandomness);
    keyPreview = true;
    return;
  }
  std::string drawn = pool.NextPassphrase();
  progressVisible = false;
  keyPreview = true;
  // The new passphrase goes in front of the text already in the box.
  TxtPassChange(drawn + txtPass);
}

// Gives each non-empty passphrase in the active blocks a fresh one, waiting for more samples
// whenever the pool runs short. It works on the book's arrays, so the controls are stored before
// the pass and loaded again on both ways out.
void NymEditor::ReplacePassphrases() {
  static const char* names[] = {"Encrypt-Key:", "Encrypt-3DES:", "Encrypt-CAST:"};
  EditorOK();
  SaveBlockControls();
  cmdRandomEnabled = false;
  book.AutomateMark = false;
  PassphraseWait = 0;
  int replaced = 0, blocks = 0;
  // Slot 0, the clipboard, is left out.
  for (int i = 1; i < kNymBlocks; ++i) {
    if (SafeVal(book.BlockData[i][0]) == 0) continue;
    ++blocks;
    for (int e = 0; e < kNymHops && !book.Remailer[i][e].empty(); ++e) {
      std::string& d = book.AllDirect[i][e];
      for (const std::string name : names) {
        std::size_t p = FindNameNoCase(d, name + " ", 0);
        while (p != std::string::npos) {
          std::size_t start = p + name.size();
          std::size_t end = d.find("\r\n", start);
          std::string value =
              Trim(d.substr(start, end == std::string::npos ? std::string::npos : end - start));
          if (!value.empty()) {
            PassphraseWait = 2;
            ShowProgress();
            progressVisible = true;
            lblStat = Lang(LangId::MoveMouseForRandomness);
            keyPreview = true;
            // The events handled here reach GatherKey and GatherMouse, which change
            // PassphraseWait: Escape sets 0 and enough samples set 3. A pool that is already
            // sufficient skips the loop with the state still at 2.
            while (PassphraseWait == 2 && pool.Count() < kPassphraseLength) {
              // Without a host no samples could arrive, so the wait is cancelled rather than
              // repeated forever.
              if (!host)
                PassphraseWait = 0;
              else
                host->PumpEvents();
            }
            // Both 2 and 3 mean go on. On a cancel the passphrases replaced so far stay replaced,
            // and the block count includes the one in progress.
            if (PassphraseWait != 2 && PassphraseWait != 3) {
              cmdRandomEnabled = true;
              LoadBlockControls();
              lblStat = Lang(LangId::CancelledReplaced) + " " + std::to_string(replaced) + " " +
                        Lang(LangId::PassphrasesIn) + " " + std::to_string(blocks) + " " +
                        Lang(LangId::ActiveBlocks);
              progressVisible = false;
              return;
            }
            std::string drawn = pool.NextPassphrase();
            progressVisible = false;
            keyPreview = true;
            SetHeaderLine(d, name + " " + drawn);
            PassphraseWait = 0;
            ++replaced;
            lblStat.clear();
          }
          // Searching on from behind the name just handled keeps the same line from being found
          // again.
          p = FindNameNoCase(d, name + " ", start);
        }
      }
    }
  }
  cmdRandomEnabled = true;
  LoadBlockControls();
  lblStat = "Replaced " + std::to_string(replaced) + " passphrases in " + std::to_string(blocks) +
            " active blocks.";
}

}  // namespace zvl
