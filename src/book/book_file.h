#pragma once
// The message book file (".BK" books and archive copies, ".TBK" templates) and the four
// operations that move a book between the file and a BookDocument. The current layout begins
// with "ZVL2_MSGBOOK"; books of the older layout ("ZVL_MSGBOOK") are read, never written.
#include <string>
#include <vector>

#include "book/book_document.h"

namespace zvl {

inline constexpr char kBookMarker[] = "ZVL2_MSGBOOK";
inline constexpr char kOlderBookMarker[] = "ZVL_MSGBOOK";
inline constexpr char kBookVersion[] = "2.1.4";
inline constexpr char kBookTextMarker[] = "---Text";

// A book as read from its file, before a window takes it.
struct BookRecord {
  BookCells BKData{};
  BookCells RemDirect{};
  std::vector<std::string> remailers{""};  // hop lines and the trailing empty item
  std::vector<std::string> attach{""};     // attachment lines and the trailing empty item
  std::string text;                        // CR LF line ends
  bool plain = false;                      // the plain message box holds the text
  // Language texts to show, in the order reading met them (403, 104, 102).
  std::vector<int> notices;
};

enum class BookReadStatus { Read, NotABook, Failed };

// Reads a book file's bytes into `record` (which should be fresh); `error` says why on Failed.
// The archive type in cell 45 is already converted for books before 2.1.x.
BookReadStatus ParseBook(const std::string& bytes, BookRecord& record, std::string& error);

// The whole file of a book; false with `error` for a record no reader could give back
// (over 50 hops, over 51 attachments, a cell the section format refuses).
bool ComposeBook(const BookRecord& record, std::string& out, std::string& error);

// Copies the controls into BKData and blanks NUL and Ctrl-Z in the extra headers and the text.
void CollectBookFields(BookDocument& doc);

// Writes the window's book to `path` through a complete new copy, so a failed save leaves the
// old file whole. An archive copy carries cell 11 "True" and an empty cell 45; the window
// keeps its own, and its changed mark and status line. Failures are shown; true when the book
// was written.
bool SaveBook(BookDocument& doc, const std::string& path, int archiveCopy);

// Reads the book at `path` into the window. The file is read into a fresh record that the
// window takes only on success: on failure the error is shown and the window keeps its record.
bool ReadBook(BookDocument& doc, const std::string& path);

// Empties the record: cells, lists (one empty item each), the text and the fields.
void ClearBook(BookDocument& doc);

}  // namespace zvl
