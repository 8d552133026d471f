#pragma once
// The hop check: one hop of a remailer chain held against its remailer's capabilities,
// the next hop and the statistics, with its directive text rewritten for the hop file.
#include <memory>
#include <string>
#include <unordered_map>

#include "core/state.h"
#include "pgp/remailer_directory.h"

namespace zvl {

// The address that stands for an automatic hop not yet chosen. The ".invalid" domain is
// reserved and reaches no mailbox.
inline constexpr char kAutoHopAddress[] = "auto-hop@placeholder.invalid";

// Chain types of the hop check.
namespace chaintype {
constexpr int Cypherpunk = 0, Mixmaster = 1, NymServer = 2;
}

// Where the hop check looks remailers up. The plain form asks FindRemailer every time; chain
// resolution keeps the answers for the length of one call (the directory cannot change while
// it runs), since it asks about the same few hundred remailers thousands of times.
class RemailerLookup {
 public:
  // `remember`: keep every answer, over a snapshot of the capability lines.
  explicit RemailerLookup(bool remember = false);
  bool Find(std::string& search, int kind, RemailerInfo& out);

 private:
  std::unique_ptr<RemailerDirectorySnapshot> snapshot_;
  struct Answer {
    bool found = false;
    std::string trimmed;
    RemailerInfo info;
  };
  bool remember_;
  std::unordered_map<std::string, Answer> answers_[3];  // by kind: Cypherpunk, Mixmaster, any
};

struct HopCheckRequest {
  std::string hop;         // name, address, "auto" or "random"; trimmed in place
  std::string directives;  // lines "Key: value" separated by CR LF
  int chainType = chaintype::Cypherpunk;
  int hopNumber = 0;    // for the hop label
  std::string nextHop;  // as written; empty for the last hop
  std::string
      finalDestination;   // last hop: an address or a "Post-To:"/"Anon-Post-To:"/"Post:" line
  bool silent = false;    // never ask: any problem fails; the automatic-choice lists apply
  bool warnings = false;  // questions may be shown (when not silent)
  bool linkOnly = false;  // check only how the hop forwards
  int blockNumber = 0;    // reply-block number for the label; 0 none
  int positionCode = 0;   // remix check: 0 none, 1 a hop before the last, 2 the last hop
  bool skipDirectiveChecks = false;
};

struct HopCheckResult {
  long sizeLimit = 0;      // bytes; 0 when the remailer states none
  std::string directives;  // the rewritten directive text, whole lines ended by CR LF
  std::string padding;     // the padding amount of the hop's "%%%%garbage" line
};

// Checks one hop; false when the user cancelled a question, a silent check met a problem, or
// the remailer is unknown where it must be known. Questions go through St().ui; keys of the
// warnings accepted go into St().chain.ConfirmedWarnings. `lookup` may be null.
bool CheckHop(HopCheckRequest& request, HopCheckResult& result, HopLimitRecord& limits,
              RemailerLookup* lookup = nullptr);

}  // namespace zvl
