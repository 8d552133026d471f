#pragma once
// The send job: SendQueue walks the send profiles 15 to 30 and hands each due queue entry to
// TransmitQueuedMessage (transmit.h), one SMTP connection per served profile; the UNIX profile
// (30) writes into a local mailbox and needs none. A sent entry leaves the queue; a failed one
// stays, is logged, and its profile rests for ten minutes. Also the Send box's companion, the
// Abort button, and the events of the SMTP connection.
#include <string>

namespace zvl {

// The send job ("SendQue" of the scheduler).
void SendQueue();
// The entry the profile (15 to 30) sends next, or -1: its first priority entry in list order,
// else among its due entries a random one (random order) or the earliest (ties to the earlier
// row).
int PickNextQueued(int profile);
// Shows the entry's state in lstQ: its Status column, or, for a cleared entry, removes its row.
void UpdateQueueRow(int index);

// Click of cmdAbort: Send goes off, the connection is cancelled and closed, the abort mark set.
void ClickAbort();
// Cancels, ends and closes the SMTP connection in use; errors are ignored.
void AbortSmtp();

// Events of the SMTP connection.
void OnSmtpError(int code, const std::string& text);
void OnSmtpProgress();

}  // namespace zvl
