#pragma once

namespace zvl {

class PhoneBook;

// Run-time state owned by the main window, scheduler and mail transport; part of the one State object (core/state.h).
struct MainWinState {
  // The dial-up phone book in use; unset: the system's (ActivePhoneBook).
  PhoneBook* phoneBook = nullptr;
};

}  // namespace zvl
