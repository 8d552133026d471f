/*
 * Keeps the list rows in a vector beside a hash from key to index, and hands out positions that
 * count from 1. Remove only flags a row and sets dirty_; Compact, which the position-based methods
 * run first, drops the flagged rows and renumbers the hash. The mutable members let const readers
 * trigger that pass. Changes to the rows or the selection made here raise revision_, but writing
 * through Row does not, so such a caller needs Changed.
 */
#include "mailstore/mail_list.h"

#include <algorithm>

namespace zvl {

const std::string& MailListRow::Cell(int column) const {
  static const std::string kNone;
  switch (column) {
    case 1: return sender;
    case 2: return sentText;
    case 3: return receivedText;
    case 4: return sizeText;
    case 5: return sentKey;
    case 6: return receivedKey;
    case 7: return sizeKey;
    default: return column == 0 ? text : kNone;
  }
}

// Removed rows are only marked; the table is closed up once, before positions are next used,
// so removing many rows in one load costs one pass.
void MailList::Compact() const {
  if (!dirty_) return;
  std::vector<MailListRow> kept;
  kept.reserve(rows_.size());
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (!dead_[i]) kept.push_back(std::move(rows_[i]));
  rows_ = std::move(kept);
  dead_.assign(rows_.size(), false);
  byKey_.clear();
  for (std::size_t i = 0; i < rows_.size(); ++i) byKey_[rows_[i].key] = i;
  dirty_ = false;
}

int MailList::Count() const {
  Compact();
  return static_cast<int>(rows_.size());
}

MailListRow& MailList::Row(int position) {
  Compact();
  // Position 0 wraps to a huge index, so at() throws std::out_of_range for it as for a position
  // past the end.
  return rows_.at(static_cast<std::size_t>(position - 1));
}

const MailListRow& MailList::Row(int position) const {
  Compact();
  return rows_.at(static_cast<std::size_t>(position - 1));
}

int MailList::Find(const std::string& key) const {
  Compact();
  auto it = byKey_.find(key);
  return it == byKey_.end() ? -1 : static_cast<int>(it->second) + 1;
}

int MailList::Add(MailListRow row) {
  Compact();
  // Compact has just run, so rows_.size() is the index the new row is about to get.
  byKey_[row.key] = rows_.size();
  rows_.push_back(std::move(row));
  dead_.push_back(false);
  ++revision_;
  return static_cast<int>(rows_.size());
}

void MailList::Remove(const std::string& key) {
  // Works without Compact: flagged rows keep their place, so the indexes in the hash still fit
  // rows_.
  auto it = byKey_.find(key);
  if (it == byKey_.end()) return;
  dead_[it->second] = true;
  byKey_.erase(it);
  dirty_ = true;
  ++revision_;
}

void MailList::Clear() {
  rows_.clear();
  dead_.clear();
  byKey_.clear();
  dirty_ = false;
  ++revision_;
}

void MailList::Reserve(std::size_t rows) {
  rows_.reserve(rows);
  dead_.reserve(rows);
  byKey_.reserve(rows);
}

int MailList::Selected() const {
  Compact();
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].selected) return static_cast<int>(i) + 1;
  return 0;
}

void MailList::SelectOnly(int position) {
  Compact();
  for (std::size_t i = 0; i < rows_.size(); ++i)
    rows_[i].selected = static_cast<int>(i) + 1 == position;
  ++revision_;
}

void MailList::Sort(int column, bool descending) {
  Compact();
  std::stable_sort(rows_.begin(), rows_.end(), [column, descending](const auto& a, const auto& b) {
    // Descending swaps the operands instead of negating the result, so equal cells stay equal and
    // keep their order.
    return descending ? b.Cell(column) < a.Cell(column) : a.Cell(column) < b.Cell(column);
  });
  byKey_.clear();
  for (std::size_t i = 0; i < rows_.size(); ++i) byKey_[rows_[i].key] = i;
  ++revision_;
}

}  // namespace zvl
