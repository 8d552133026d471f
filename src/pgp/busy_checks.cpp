#include "pgp/busy_checks.h"

#include "core/main_window_log.h"
#include "core/state.h"

namespace zvl {

namespace {

// A message book or nym book window queues or builds its configuration message.
bool AnyWindowBusy() {
  const auto& busy = St().DocumentBusy;
  for (std::size_t slot = 0; slot < 10; ++slot)
    if (busy[0][slot] != 0 || busy[1][slot] != 0) return true;
  return false;
}

// The scheduler sends the outgoing queue for one of the send profiles.
bool QueueBeingSent() { return St().mainLog->SendingQueue(); }

}  // namespace

bool IsSectionBusy(const std::string& section) {
  const auto& st = St();
  if (st.SettingsCheckRunning) return true;
  const bool window = AnyWindowBusy();
  const bool net = st.NetBusy[0] != 0;
  if (section.empty()) return window || net || st.StatsBusy;
  if (section == "Global") return window || net;
  if (section == "Send") return window || QueueBeingSent();
  if (section == "Retrieval") return st.RetrievalBusy;
  if (section == "News") return st.NewsBusy;
  if (section == "Remailers") return window || st.StatsBusy;
  if (section == "Stats") return st.StatsBusy;
  if (section == "Nyms") return window;
  return false;
}

bool IsSettingsBeingApplied() {
  for (bool applying : St().SettingsApplying)
    if (applying) return true;
  return false;
}

}  // namespace zvl
