#pragma once
// The rows of the viewer's message list lstMail, kept on the logic side; the window's list
// shows them. Rows are found by key (the file name in upper case) through a hash, so a load
// of a large folder stays linear.
#include <string>
#include <unordered_map>
#include <vector>

namespace zvl {

struct MailListRow {
  std::string key;   // the entry's FileName in upper case
  int slot = -1;     // the tag: the entry's slot in MailIndex
  std::string text;  // the subject, set when the row is made
  std::string icon;  // image key (EntryIcon)
  // The cells after the first column.
  std::string sender;
  std::string sentText, receivedText;         // dates in the display pattern Cnf(4,8)
  std::string sizeText;                       // kilobytes, rounded up
  std::string sentKey, receivedKey, sizeKey;  // hidden sort keys
  bool selected = false;

  // Cell 1..7 by the list's column order (the first column is `text`).
  const std::string& Cell(int column) const;
};

class MailList {
 public:
  int Count() const;
  // The row at a 1-based position.
  MailListRow& Row(int position);
  const MailListRow& Row(int position) const;
  // The 1-based position of the row with that key, or -1.
  int Find(const std::string& key) const;
  // Adds a row at the end; returns its position.
  int Add(MailListRow row);
  // Removes the row with that key (none: nothing happens).
  void Remove(const std::string& key);
  void Clear();
  void Reserve(std::size_t rows);
  // The position of the first selected row, 0 when none.
  int Selected() const;
  void SelectOnly(int position);  // 0 deselects every row
  // Orders the rows by the text of a column (0 the row text, 1..7 the cells), keeping rows
  // of equal text in their order.
  void Sort(int column, bool descending);
  // Bumped by every change, so a view knows when to show the rows anew.
  unsigned long Revision() const { return revision_; }
  void Changed() { ++revision_; }

 private:
  void Compact() const;
  mutable std::vector<MailListRow> rows_;
  mutable std::vector<bool> dead_;
  mutable std::unordered_map<std::string, std::size_t> byKey_;
  mutable bool dirty_ = false;
  unsigned long revision_ = 0;
};

}  // namespace zvl
