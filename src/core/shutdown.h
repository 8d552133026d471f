#pragma once
// Closing the main window: the question while work runs, closing the book windows, saving
// the window state and the program data file, and removing leftover work files.

#include <string>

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

// Empties the statistics cache folder of the documents the browser stored there (six random
// characters and the document's extension); any other file in the folder stays.
void DeleteStatsCacheFiles(const std::string& folder);

}  // namespace zvl
