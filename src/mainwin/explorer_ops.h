#pragma once
// The explorer's file lists, address line and file commands as logic over the main window
// model: what the lists show selected (MainWindowModel::filSelected, filCurrent) comes from
// the window; the files are touched only through ExplorerFiles() (explorer_tree.h).
#include <cstdint>
#include <string>
#include <vector>

namespace zvl {

// --- file lists and the address line ---

// The files a list shows: every regular file of `folder` (hidden ones too) whose name matches
// one of the ";"-separated patterns without regard to case, sorted by name ignoring case.
std::vector<std::string> ListExplorerFiles(const std::string& folder, const std::string& patterns);

// The address line's text for a selection: one path alone, several each in double quotes and
// followed by a blank (the last blank dropped); empty for no selection.
std::string SelectionText(const std::string& folder, const std::vector<std::string>& names);
// A click in list `list` (0 or 1) with the model's selection: the address line shows it.
void ClickFileList(int list);
// Puts an entry at the top of the recent list (see the Part's rules); `entry` receives the
// entry as stored (the first of several quoted paths, quotes removed).
void AddRecentEntry(std::string& entry);
// Opens the address line's text: a folder (also relative to the explorer's folder) becomes
// current, "http:" goes to the statistics browser, anything else is opened as a document.
void ClickRecent();
// A double click on the current item of list `list`.
void OpenListFile(int list);
// The "Open Window" button.
void ClickOpenWindow();
// View menu: "Edit Patterns..." (0) and "De&fault Patterns" (1).
void ClickEditPatterns(int index);

// --- the Selected Files menu ---

// Runs mnuSelect(index): 0 Move To, 1 Move Again, 2 Copy To, 3 Copy Again, 4 Rename,
// 5 Delete, 6 Delete Set, 7 Wipe, 8 Wipe Set, 10 Copy Files, 11 Cut Files, 12 Paste Files.
void ClickSelect(int index);
// Sends the current item of a list to Send To entry `index`.
void ClickSendTo(int index);

// The text of the overwrite question for a target that exists and the file coming in.
std::string OverwriteQuestionText(const std::string& target, const std::string& source);
// A file's date as the overwrite question shows it ("ddd d mmm yyyy  hh:nn   ").
std::string FileDateText(std::int64_t unixSeconds);

}  // namespace zvl
