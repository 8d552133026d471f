#pragma once
// Closing the main window: the question while work runs, closing the book windows, saving
// the window state and the program data file, and removing leftover work files.

namespace zvl {

// The QueryUnload of the main window: false when the user keeps the program open.
bool QueryUnloadMain();

// The Unload of the main window: false when a book window refused to close (the program
// stays open). True when the program ends; it then saved and cleaned up only when start-up
// had completed (the window's Tag is "Loaded").
bool UnloadMain();

// The files removed at the end: held queue files, temporary files, job tag files and the
// statistics cache. Empty folder settings remove nothing.
void DeleteLeftoverFiles();

}  // namespace zvl
