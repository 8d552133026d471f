#pragma once
// The chain builder: a message file becomes the packet of a whole remailer chain. A Cypherpunk
// chain is wrapped hop by hop, last hop first, one layer per hop; a Mixmaster chain is handed
// to the Mixmaster client in one run. Every hop is checked on the way; each stage can be shown
// in the hop preview window (St().book.hopPreview).
#include <string>
#include <vector>

#include "chain/hop_check.h"
#include "core/state.h"

namespace zvl {

// What the builder asks of the window it runs for. A window without a status label
// (lblStat) answers false to HasStatus and is shown no progress.
class ChainProgress {
 public:
  virtual ~ChainProgress() = default;
  virtual bool HasStatus() const = 0;
  // The text of lblStat.
  virtual void SetStatus(const std::string& text) = 0;
  // The arrow-with-hourglass pointer, set after a preview while the build goes on.
  virtual void BusyPointer() = 0;
  // Lets the window repaint now.
  virtual void Refresh() = 0;
};

struct ChainBuild {
  // In: the message to wrap. It is consumed: deleted whatever the outcome, except that a
  // Cypherpunk chain of no hops returns it as it is.
  std::string messageFile;
  std::string destination;  // the final destination (for Mixmaster also "Post:"/"Null:" lines)
  std::vector<std::string> hops;        // resolved: no "auto"; "random" only for Mixmaster
  std::vector<std::string> directives;  // hop i's directive text
  int hopCount = 0;
  int chainType = 0;  // 1 Mixmaster, anything else Cypherpunk
  // Header lines for the final delivery: the "##" block of the last Cypherpunk layer, or the
  // header lines of the Mixmaster answer file.
  std::string headers;
  std::string folder;      // for the layers and Mixmaster files; empty: the work folder
  bool warnings = false;   // handed to every hop check
  bool preview = false;    // in/out: show every stage; cleared when the user chooses Finish
  std::string statusText;  // appended to the progress and the preview's status
  ChainProgress* window = nullptr;
  HopLimitRecord limits;  // in/out: handed to the hop checks; `applied` set by a Cypherpunk build
  // Out: the failure text of a layer or the Mixmaster run; emptied when a hop check or the
  // user abandons the build; left alone when a layer writer merely refused its input.
  std::string errorText;
  bool mixCheck = false;  // Cypherpunk: check each hop's place in a remix chain
  int copies = 0;         // Mixmaster copies
  int blockNumber = 0;    // 0 a message; else the nym reply block's number
  // Out (Cypherpunk): the layers' summaries, first hop first. It holds directives such as
  // Encrypt-Key values: it is for the caller's eyes only and never goes to a log.
  std::string summary;
};

// Builds the chain. Returns the outermost Cypherpunk layer, or the Mixmaster output base (the
// packets are that file or that name + ".1", ".2", ...); empty when the build failed or was
// abandoned, and then no file of the build is left.
std::string BuildRemailerChain(ChainBuild& build);

// What the hop checks of a Mixmaster chain give its client run.
struct MixChainPlan {
  std::string chainText;   // per hop its number in the Mixmaster list, 0 for "random"; CR LF each
  std::string hopList;     // the hops as given, CR LF each
  HopCheckResult checked;  // of the last hop that is not "random" (empty when none is)
  std::string name;        // that hop's remailer name
};

// Checks every named hop of a Mixmaster chain (the directives of the last hop only) and plans
// the run; false when a check fails or a hop is not in the Mixmaster list.
bool PlanMixmasterChain(ChainBuild& build, MixChainPlan& plan);

}  // namespace zvl
