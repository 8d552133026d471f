#pragma once
// The nym accounts window as a model without widgets: working copies of the nym registry
// (Nyms) and of the stored key passphrases (KeyPass), the account and key lists, and the
// values of the window's boxes. frmCfNym shows these fields and forwards the user's actions;
// nothing reaches the registry before WriteRegistry (the window's OK).
#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace zvl {

inline constexpr std::size_t kNymAccountListMax = 200;  // accounts, and keys, a list holds
inline constexpr std::size_t kRecordSetBoxLimit = 31000;
// What New puts in the address box: an example the user types over.
inline constexpr char kNewAccountAddress[] = "yournym@nym.example";

class NymAccounts {
 public:
  static constexpr int kRows = 201;
  // Rows follow the lines of lstNym and lstKeys.
  std::array<std::array<std::string, 4>, kRows> WorkAccounts{};  // address, sets, prior, key
  std::array<std::array<std::string, 2>, kRows> WorkKeys{};      // user ID, stored passphrase

  std::vector<std::string> lstNym;
  int lstNymIndex = -1;  // the selected line
  int lstNymTag = -1;    // the account the boxes show, -1 for none
  std::vector<std::string> lstKeys;
  int lstKeysIndex = -1;

  std::array<std::string, 3> txtAccount{};  // address, current sets, prior sets
  std::string cboKey0;                      // the account key
  std::string cboKey1;                      // the private key to add, update or remove
  std::array<std::string, 2> txtPass{};     // passphrase and its optional repetition
  std::vector<std::string> keyList0, keyList1;
  bool FillingKeyBox = false;

  // Fills the key lists (the first after reading the key ring again) and the working copies
  // from the registry, and shows the first account. Sets NymConfigOpen.
  void Load();
  // Empties both working tables, wiping the stored passphrases.
  void Clear();

  // --- accounts ---
  void StoreAccountEdits();
  void SelectAccount(int index);  // a click on lstNym
  void AddressTyped(const std::string& text);
  void New();
  void Delete();
  void Move(bool up);

  // --- key passphrases ---
  void ShowKey(int index);  // a click on lstKeys
  void KeyBoxChanged(const std::string& text);
  void AddUpdate();
  void Remove();
  // A double click on lstKeys: tells the user whether the stored passphrase opens the key.
  void TestKey(int index);

  // OK after the busy check: the working copies become Nyms and KeyPass (accounts with a
  // blank address dropped, cells trimmed) under NymRegistryLock; the copies are emptied.
  void WriteRegistry();

 private:
  void WipePassBoxes();
  std::string StoredPlain(int k) const;
};

}  // namespace zvl
