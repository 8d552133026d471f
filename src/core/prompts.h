#pragma once
// The three modal prompts the whole program shares: a free text or a choice from a list
// (frmMultiBox), a folder with a history of recent folders (frmFolder), and a passphrase
// (frmPass). Each shows its window through St().ui and returns once the window is gone.
#include <string>

namespace zvl {

// asList 0: `text` is the text box's initial content; the result is the edited text after
// OK, the empty text after Cancel or the close box.
// asList non-zero: `text` is a list of CR LF-separated lines (blank lines skipped, at most
// 301; `text` comes back right-trimmed and ending in one CR LF), each an entry, the first one
// ticked; the result after OK is every ticked entry in list order, each followed by CR LF.
// `height`, `width`: the window's size in twips (0 keeps its initial size), written back with
// the size it had when it closed. `cancelled`, when given, tells a Cancel (or the close box)
// from an empty answer.
std::string AskInput(const std::string& message, const std::string& title, std::string& text,
                     int& asList, long& height, long& width, bool* cancelled = nullptr);

// `current`: the folder shown first; `history`: recent folders, one a line, of which the
// first 21 non-blank ones are offered; `prompt`: the label, empty for the window's own.
// Returns the chosen folder without a trailing "/" (outer blanks removed), or the empty text
// on cancel. After a choice `current` is the chosen folder and `history` the chosen folder
// followed by every offered entry that differs from it ignoring case, each line ending in
// CR LF. The window's position is kept in PData 110 (left) and 111 (top), in twips.
std::string ChooseFolder(std::string& current, const std::string& title, std::string& history,
                         const std::string& prompt);

// The passphrase typed in the passphrase window, exactly as typed; the empty text when only
// blanks were typed or the window was left with Esc. The caller overwrites the returned copy
// after use (OverwriteSecret).
std::string AskPassphrase(const std::string& directions);

// Overwrites every character of a text that held a secret with "@".
void OverwriteSecret(std::string& secret);

// The font size of the prompts' text controls: Cnf(0,5) plus 8 points.
int PromptFontSize();

}  // namespace zvl
