#pragma once
// The dial-up phone book of the main window's dialer: the entries the user can dial, by
// number from 0. On Linux the phone book is the set of pppd peers (one file a peer in
// "/etc/ppp/peers"). Reading it may fail (no dial-up networking installed): the calls then
// throw, and every caller ignores the error with what it read so far.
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

// The peers folder of pppd as the phone book: the names of the regular files in it, sorted;
// a missing folder is an empty phone book.
class PppPeersPhoneBook : public PhoneBook {
 public:
  explicit PppPeersPhoneBook(std::filesystem::path folder = "/etc/ppp/peers");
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

// The phone book in use: St().mainwin.phoneBook when set, else the system's.
PhoneBook& ActivePhoneBook();

}  // namespace zvl
