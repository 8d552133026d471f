#pragma once
// One build of the configuration message, shared by its two files: the run
// (config_message.cpp) and the steps of one reply block (config_block.cpp).
#include <string>

#include "chain/chain_builder.h"
#include "core/state.h"

namespace zvl {

class NymWindowModel;
class NymEditor;
struct NymBook;

// How a step ends: go on, stop without a box (a question answered with Cancel), or stop with
// the error box.
enum class ConfigStep { Go, Stop, Error };

class ConfigRun : public ChainProgress {
 public:
  explicit ConfigRun(NymWindowModel& window);

  NymWindowModel& w;
  NymEditor& e;
  NymBook& book;
  int slot;
  std::string path;  // the nym book's
  std::string account, accountKey, configAddress;
  std::string messagePath;  // the temporary message file, once made
  std::string message;      // what the file receives when it is closed
  std::string log;
  std::string errorText;
  int activeBlocks = 0;  // N
  int ordinal = 0;       // i
  bool preview = false;
  bool zeroConfirmed = false, subjectConfirmed = false;
  HopLimitRecord limits;

  ConfigStep Fail(const std::string& text);
  // Asks through Ui; false when the answer is not `go`.
  bool Ask(const std::string& text, int style, const std::string& title, int go);
  // The steps of one reply block.
  ConfigStep BuildBlock(int b);

  // ChainProgress
  bool HasStatus() const override { return true; }
  void SetStatus(const std::string& text) override;
  void BusyPointer() override;
  void Refresh() override;
};

}  // namespace zvl
