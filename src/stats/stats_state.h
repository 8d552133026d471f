#pragma once
#include <string>

namespace zvl {

// Run-time state owned by the remailer statistics browser; part of the one State object
// (core/state.h).
struct StatsState {
  // Ends every wait of the fetch engine and the finger client. Set by the browser's stop
  // action and by AbortConnections; cleared when an HTTP fetch starts or a link is activated.
  bool WebCancel = false;
  // The finger query in flight: the line sent once connected, whether the answer is still
  // coming, the answer so far, and whether it was cut short by a socket error or failed read.
  std::string FingerRequest;
  bool FingerBusy = false;
  std::string FingerReply;
  bool FingerFailed = false;
  // The statistics refresh and key updates the browser's commands run; set by the program.
  class StatsJobs* jobs = nullptr;
  // Print of the browser (the platform's printer layer); unset, Print does nothing.
  class Printer* printer = nullptr;
  // The refresh's neighbours (refresh_seams.h); unset, their steps do nothing.
  class StatsPageWriter* pageWriter = nullptr;
  class MixStatsListWriter* mixListWriter = nullptr;
  class ConnectionDialer* dialer = nullptr;
};

}  // namespace zvl
