#pragma once
#include "core/passphrase_window.h"

namespace zvl {

// The program's passphrase window: frmPass, shown modally for each question.
class QtPassphraseWindow final : public PassphraseWindow {
 public:
  std::string Ask(const std::string& directions) override;
};

}  // namespace zvl
