/*
 * Queues one-letter commands for the viewer in its timer's Tag, where letters not yet handled keep
 * their order.
 */
#include "incoming/viewer_command.h"

#include "core/state.h"
#include "platform/timer.h"

namespace zvl {

void SendViewerCommand(char letter) {
  auto& st = St();
  if (!st.ViewerLoaded || !st.mailstore.tmrUpdate) return;
  st.mailstore.tmrUpdate->Tag += letter;
  st.mailstore.tmrUpdate->SetEnabled(true);
}

}  // namespace zvl
