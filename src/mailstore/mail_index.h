#pragma once
// The viewer's table of the files listed for one mail folder (MailIndex) and its stored copy,
// the folder index "ZVL2MAIL.IDX": a cache that spares reading every message's headers again
// each time a folder is opened. Deleting it loses only the new-message marks it holds.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zvl {

// The kind of a listed file, as the header reader sets it; stored in the index by number.
namespace kind {
constexpr int NotRead = 0;      // headers not read yet (or the last read failed)
constexpr int Received = 1;     // a received message without a PGP block near its top
constexpr int PgpBlock = 2;     // a PGP armour line among the first 15 body lines
constexpr int Decrypted = 3;    // ".ML1": decrypted or reassembled
constexpr int SentArchive = 4;  // archive copy of a sent message
constexpr int TextFile = 5;     // ".TXT", or a message file that holds no message
constexpr int OtherFile = 6;    // any other extension
constexpr int News = 8;         // a news article
}  // namespace kind

struct MailIndexEntry {
  std::string FileName;  // bare name as the folder listing gave it; empty: a free slot
  std::string Subject;
  std::string Sender;
  double SentDate = 0;      // Date header; the file's date when the message has none
  double ReceivedDate = 0;  // the file's date and time
  std::int32_t Size = 0;    // bytes
  int Kind = kind::NotRead;
  bool IsNew = false;
  bool QueuedForDecrypt = false;  // not stored
  bool Touched = false;           // not stored: the row must be rewritten in this load
};

// The image key of an entry's list row.
std::string EntryIcon(const MailIndexEntry& entry);

// The sort keys of the list's hidden columns: a date as its day number "00045275.8437500"
// (8 whole digits, 7 of the fraction), a size as 10 digits.
std::string DateSortKey(double date);
std::string SizeSortKey(std::int32_t size);
// The size column: kilobytes rounded up, empty for an empty file.
std::string SizeCellText(std::int32_t size);

// The exact bytes of the folder index of `folder` for the slots 0..size-1 (free ones too).
std::string FolderIndexText(const std::string& folder, const std::vector<MailIndexEntry>& slots);

enum class IndexReadResult {
  Ok,       // entries read
  Foreign,  // not an index, or one written for another folder: to be deleted quietly
  Damaged,  // a line does not read as its type: the load fails
};

// Reads the bytes of a folder index written for `folder` (compared in upper case). Lines
// between entries that are not the entry marker are skipped. On Damaged `error` says which
// line.
IndexReadResult ReadFolderIndex(const std::string& bytes, const std::string& folder,
                                std::vector<MailIndexEntry>& entries, std::string& error);

// The date of an index line "#yyyy-mm-dd hh:nn:ss#" (either half may be missing); false when
// the line is not such a date.
bool ReadIndexDate(const std::string& line, double& date);
bool ReadIndexDate(std::string_view line, double& date);

// The number of entries marked new in a folder index's third line; 0 when it holds none.
long IndexNewCount(const std::string& thirdLine);

// A text in upper case (ASCII letters), the form of the list's and the tree's keys.
std::string Upper(std::string text);

}  // namespace zvl
