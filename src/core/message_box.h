#pragma once
// The message box every part of the program shows through St().ui.
#include <string>

#include "platform/ui.h"

namespace zvl {

// The program's Ui, or a NullUi whose message boxes answer `unanswered` when none is set.
// The reference is good until the next call.
Ui& UserUi(int unanswered = mb::Cancel);

// The user's answer to a message box; `unanswered` when no Ui is set. Callers that go on
// without a user (the program started without windows, a test that scripts no answers)
// pass the answer that lets them go on.
int MsgBox(const std::string& text, int style, const std::string& title,
           int unanswered = mb::Cancel);

// The box of a step that failed: the general error line, the description below it.
void ErrorBox(const std::string& description);

}  // namespace zvl
