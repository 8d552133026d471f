#pragma once
// The connection test and the dial-up: IsConnected, DialOrHangUp, the Dial and Hang Up menu
// items, the three dial options and the events of the dial-up control, over the control the
// program installed (InstallDialUp).
#include "mainwin/dialer.h"

namespace zvl {

// True when Verify Connection is off, or the control holds a connection in the connected
// state; true as well when the control cannot be read.
bool IsConnected();
// dial: dials the configured entry when allowed; true only when this call dialled and the
// line came up. !dial: hangs up; false.
bool DialOrHangUp(bool dial);
// mnuDial(0) Dial, mnuDial(1) Hang Up.
void ClickDial(int index);
// mnuDialOpt(0..2): Verify Connection, Dial When Needed, Hang Up Automatically.
void ClickDialOpt(int index);

// Makes `dialer` the program's Dialer1: its events, the connection test St().pgp.connection
// and the dialler of the statistics refresh and the scheduler. Null removes it.
void InstallDialUp(Dialer* dialer);

}  // namespace zvl
