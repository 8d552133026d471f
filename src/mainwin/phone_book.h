#pragma once
// The dial-up phone book of the main window's dialer: the entries the user can dial, by
// number from 0. On Linux the phone book is the folder "Dialup" in the user's data folder:
// each executable file in it is an entry, a program that connects and disconnects the line
// (see dialer.h). Reading it may fail: the calls then throw, and every caller ignores the
// error with what it read so far.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace zvl {

class PhoneBook {
 public:
  virtual ~PhoneBook() = default;
  virtual int DialerEntryCount() = 0;
  virtual std::string DialerEntryName(int index) = 0;
};

// A folder as the phone book: the names of the executable regular files in it, sorted; a
// missing folder is an empty phone book.
class FolderPhoneBook : public PhoneBook {
 public:
  explicit FolderPhoneBook(std::filesystem::path folder);
  const std::filesystem::path& Folder() const { return folder_; }
  int DialerEntryCount() override;
  std::string DialerEntryName(int index) override;

 private:
  void Read();
  std::filesystem::path folder_;
  std::vector<std::string> names_;
  bool read_ = false;
};

// A phone book of given names, for tests; `failAt` >= 0 makes reading entry `failAt` fail,
// and -2 makes the count fail.
class FixedPhoneBook : public PhoneBook {
 public:
  explicit FixedPhoneBook(std::vector<std::string> names = {}) : names(std::move(names)) {}
  int DialerEntryCount() override {
    if (failAt == -2) throw std::runtime_error("no dial-up networking");
    return static_cast<int>(names.size());
  }
  std::string DialerEntryName(int index) override {
    if (index == failAt) throw std::runtime_error("phone book unreadable");
    return names.at(static_cast<std::size_t>(index));
  }
  std::vector<std::string> names;
  int failAt = -1;
};

// The phone book in use: St().mainwin.phoneBook when set, else the "Dialup" folder of the
// user's data folder.
PhoneBook& ActivePhoneBook();
std::filesystem::path DialupFolder();

}  // namespace zvl
