#pragma once
// The key boxes of the book, nym book and nym accounts windows, and the passphrase of a
// private key: from the stored key passphrases (KeyPass) or asked in the passphrase window.
#include <string>
#include <vector>

namespace zvl {

// A list control as FillKeyCombo uses it (a combo box of a window, or ListCombo in memory).
class KeyComboControl {
 public:
  virtual ~KeyComboControl() = default;
  virtual std::string Text() const = 0;
  virtual void SetText(const std::string& text) = 0;
  virtual void Clear() = 0;
  // Adds an entry (at its sorted place in a sorting list) and returns its index (NewIndex).
  virtual int AddItem(const std::string& text) = 0;
  virtual void SetItemData(int index, long data) = 0;
  virtual long ItemData(int index) const = 0;
  virtual int ListCount() const = 0;
  virtual std::string List(int index) const = 0;
  virtual void SetList(int index, const std::string& text) = 0;
};

// A list in memory, sorting its entries on insertion when `sorted` (case ignored), as a
// sorting combo box does.
class ListCombo : public KeyComboControl {
 public:
  explicit ListCombo(bool sorted = true) : sorted_(sorted) {}
  std::string Text() const override { return text_; }
  void SetText(const std::string& text) override { text_ = text; }
  void Clear() override { items_.clear(); }
  int AddItem(const std::string& text) override;
  void SetItemData(int index, long data) override;
  long ItemData(int index) const override;
  int ListCount() const override { return static_cast<int>(items_.size()); }
  std::string List(int index) const override;
  void SetList(int index, const std::string& text) override;

 private:
  struct Item {
    std::string text;
    long data = 0;
  };
  bool sorted_;
  std::string text_;
  std::vector<Item> items_;
};

// Fills the combo with the keys of the current back end, each shown as key id, three blanks
// and the user id in double quotes; the combo's typed text is kept. Entries are added under
// the quoted user id, so a sorting combo orders them by user id. `secretOnly`: with the PGP
// library, only keys whose private half is here. `reload`: list the key ring again first.
void FillKeyCombo(KeyComboControl& combo, bool secretOnly, bool reload);

// The passphrase of a private key (key id or part of a user id): the first stored one whose
// user id holds the key text (case ignored), else the one the user types in the passphrase
// window (empty when none). kNoPassphraseMarker for a key stored as having none.
std::string GetKeyPassphrase(const std::string& key);

}  // namespace zvl
