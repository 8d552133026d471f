#pragma once
// The chain editor of a message book window: the hop list with its trailing end line and the
// parallel directive texts (RemDirect), the remailer and latency boxes, the chain buttons, the
// directive editor, the chain type switch, the chain count and the Cypherpunk options. Each
// handler is the control's event; a value the window sets itself runs the control's change
// handling (SetLatency), IgnoreEditEvents being the one guard.
#include <string>

namespace zvl {

class BookWindowModel;

// Inserts a hop before line `position` (mode 0) or gives the hop on `position` a new name
// (mode 1). The name is the first word of `remailer`, "AUTO" when it has none.
void AddHop(BookWindowModel& m, const std::string& remailer, int position, int mode);

// The chain list's click (selection handling), also run after every change of the chain.
void ChainListClick(BookWindowModel& m);
// A double click on the chain list, Enter in the remailer box: opens the directive editor
// (Show Advanced only), or acts as its OK when it is open.
void ChainListDblClick(BookWindowModel& m);

// An entry of the remailer box was chosen; `text` is the box's text.
void RemailerChosen(BookWindowModel& m, const std::string& text);
// A key was released in the remailer box (not Up or Down), `text` its text now. True when
// the window must put the caret at the end of the box (a hop was added).
bool RemailerKeyUp(BookWindowModel& m, const std::string& text);
// Whether the remailer box lets a typed character through (Mixmaster: none).
bool RemailerKeyAllowed(const BookWindowModel& m);

// cmdRemailer(0) Add, (1) Remove, (2) Clear.
void CmdRemailerClick(BookWindowModel& m, int index);

// Sets the latency box's text and runs its change handling when the text changed.
void SetLatency(BookWindowModel& m, const std::string& text);
// The latency box's change handling (its text is already in the document).
void LatencyChange(BookWindowModel& m);

// The directive editor's buttons: 0 OK, 1 Cancel, 2 Set as Default.
void CmdRemEditClick(BookWindowModel& m, int index);

// The chain list's pop-up menu mnuChain: 0 Add AUTO, 1 Remove, 3 Edit Directives.
void MnuRemEditClick(BookWindowModel& m, int index);
// Edit Directives as the pop-up menu opens: enabled, checked.
bool EditDirectivesEnabled(const BookWindowModel& m);
bool EditDirectivesChecked(const BookWindowModel& m);

// The Remailers menu's "Mixmast&er" (Ctrl+M): switches the chain type and empties the chain.
void MnuRTypeClick(BookWindowModel& m);
// A click on the chain count label.
void LblChainsClick(BookWindowModel& m);
// Options, Cypherpunk: Remix Compliant, Expiration.
void MnuRemixCompClick(BookWindowModel& m);
void MnuExpireClick(BookWindowModel& m);
// Remailers, Show AUTO: lists the remailers an AUTO hop of this chain type may take.
void MnuShowAutoClick(BookWindowModel& m);

// Whether the latency box can be used for the selected line.
bool LatencyEnabled(const BookWindowModel& m);

}  // namespace zvl
