#include "mainwin/phone_book.h"

#include <algorithm>

#include "core/state.h"

namespace zvl {

namespace fs = std::filesystem;

PppPeersPhoneBook::PppPeersPhoneBook(fs::path folder) : folder_(std::move(folder)) {}

void PppPeersPhoneBook::Read() {
  if (read_) return;
  read_ = true;
  std::error_code ec;
  if (!fs::is_directory(folder_, ec)) return;
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Editor copies and hidden files are no peers.
    if (name.empty() || name[0] == '.' || name.back() == '~') continue;
    if (it->is_regular_file(ec)) names_.push_back(name);
  }
  std::sort(names_.begin(), names_.end());
}

int PppPeersPhoneBook::DialerEntryCount() {
  // Each count reads the folder afresh: peers come and go while the program runs.
  read_ = false;
  names_.clear();
  Read();
  return static_cast<int>(names_.size());
}

std::string PppPeersPhoneBook::DialerEntryName(int index) {
  Read();
  return names_.at(static_cast<std::size_t>(index));
}

PhoneBook& ActivePhoneBook() {
  if (PhoneBook* book = St().mainwin.phoneBook) return *book;
  static PppPeersPhoneBook system;
  return system;
}

}  // namespace zvl
