#pragma once
// The File menu of a book window as commands on its BookDocument, and the three operations it
// shares with the window's command inbox. Dialogs and boxes go through Ui; Print Text through
// the document's Printer.
#include <string>

#include "book/book_document.h"

namespace zvl {

// The File menu items (mnuDisk) by index.
namespace disk {
constexpr int Open = 0, ReOpen = 1, Save = 2, SaveAs = 3, SaveAsTemplate = 4, NameAs = 8,
              AutoName = 9, LoadText = 12, InsertText = 13, SaveTextAs = 14, PrintText = 15,
              Close = 17, SaveAndClose = 18;
}

// Runs File menu item `index`; an open hop editor is committed first.
void MnuDiskClick(BookDocument& doc, int index);

// Opens the book or template at `path` in the window. A book that cannot be read leaves the
// window's path and record as they were (false).
bool OpenBook(BookDocument& doc, const std::string& path);

// Inserts the text file at `path` into the active message box at the cursor, replacing the
// selection; line ends become CR LF. The plain box takes only what fits (after a warning).
// False with `error` when the file cannot be read.
bool LoadTextFile(BookDocument& doc, const std::string& path, std::string& error);

// The save question: while changes are unsaved and the option asks for it, Yes saves (and
// asks again while the book is still changed), No goes on; false for Cancel.
bool SavePrompt(BookDocument& doc);

// The first free numbered book name formed from `path` (letter.BK, letter_01.BK, ...).
std::string NextFreeBookName(const std::string& path);

}  // namespace zvl
