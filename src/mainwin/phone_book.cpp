/*
 * Lists the entries of a dial-up folder and picks the phone book in use. The names are cached:
 * asking for the count drops the cache and reads the folder again, while asking for a name reads
 * only when nothing has been read yet, so an index belongs to the latest count.
 */
#include "mainwin/phone_book.h"

#include <algorithm>

#include "core/state.h"
#include "platform/user_folder.h"

namespace zvl {

namespace fs = std::filesystem;

FolderPhoneBook::FolderPhoneBook(fs::path folder) : folder_(std::move(folder)) {}

void FolderPhoneBook::Read() {
  if (read_) return;
  // Set before the folder is looked at, so a missing folder also counts as read and stays an empty
  // list until the next count.
  read_ = true;
  std::error_code ec;
  if (!fs::is_directory(folder_, ec)) return;
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Editor copies and hidden files are no entries.
    if (name.empty() || name[0] == '.' || name.back() == '~') continue;
    const auto perms = it->status(ec).permissions();
    if (it->is_regular_file(ec) && (perms & fs::perms::owner_exec) != fs::perms::none)
      names_.push_back(name);
  }
  std::sort(names_.begin(), names_.end());
}

int FolderPhoneBook::DialerEntryCount() {
  // Each count reads the folder afresh: entries come and go while the program runs.
  read_ = false;
  names_.clear();
  Read();
  return static_cast<int>(names_.size());
}

std::string FolderPhoneBook::DialerEntryName(int index) {
  Read();
  return names_.at(static_cast<std::size_t>(index));
}

PhoneBook& ActivePhoneBook() {
  if (PhoneBook* book = St().mainwin.phoneBook) return *book;
  static FolderPhoneBook system(DialupFolder());
  return system;
}

fs::path DialupFolder() { return UserDataFolder() / "Dialup"; }

}  // namespace zvl
