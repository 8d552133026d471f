#pragma once
// The one way the program lets the user pick PGP keys or look at the key ring: ChooseKey
// shows the key ring window (frmKeyRing, PGP library back end) or the key chooser (frmKeys,
// our pgp program) modally. The window's behaviour lives in its model here; the Qt window
// only shows the model and forwards the user's actions.
#include <array>
#include <string>
#include <vector>

namespace zvl {

// Lets the user choose keys. `preset`: a text that the key to be preselected contains, or
// empty. Returns the chosen key ids separated by blanks, three blanks and the quoted user ids
// (frmKeys: whatever its combo box holds), or the empty text when the window was closed
// without OK. Clears St().pgp.ChooseKeyForSign.
std::string ChooseKey(const std::string& caption, const std::string& preset);

// The boxes of the "Key Properties" frame.
enum KeyProperty {
  kPropFingerprint,
  kPropType,
  kPropCreated,
  kPropAlgorithm,
  kPropBits,
  kPropTrust,
  kPropValidity,
  kPropCount
};

// frmKeyRing: the key ring window of the PGP library back end. One instance per ChooseKey.
class KeyRingModel {
 public:
  // What the model asks of the window that shows it.
  class View {
   public:
    virtual ~View() = default;
    virtual void Refresh() = 0;  // show the model again
    virtual void Hide() = 0;     // OK: end the modal show
    virtual void Beep() = 0;
    virtual void FocusList() = 0;
  };

  struct Item {
    std::string text;  // key id, TAB, user id
    bool selected = false;
  };

  std::string Caption;
  std::string Tag;  // the preset while the window opens, the result when it closes
  std::vector<Item> List1;
  int ListIndex = -1;  // the current item, -1 for none
  bool lblMultipleVisible = true;
  // cmdCopyKey(0), cmdCopyKey(1) and their menu items are enabled together.
  bool CopyDeleteEnabled = false;
  bool ckExportPrivate = false;
  std::array<std::string, kPropCount> Properties;
  std::string SearchText;
  long Left = 0, Top = 0;  // twips
  int WindowState = 0;     // 0 normal, 1 minimized, 2 maximized
  bool Accepted = false;   // hidden by OK

  // Load: position from PData 21/22, the key list, the first key current.
  void Load();
  // Activate: selects the items that contain the preset in the Tag, then empties it.
  void Activate();
  // The current item changed (a click, or set by the program): buttons and properties.
  void SetListIndex(int index);
  void SetSelected(int index, bool selected);
  // cmdOK or a double click: the result into the Tag, the window hidden.
  void OK();
  // cmdCopyKey / mnuCopyKey: 0 copy, 1 delete.
  void CopyKey(int index);
  // mnuFindKey: 0 Find Key (Ctrl+F), 1 Find Next (Ctrl+G).
  void FindKey(int index);
  // Unload: the position into PData 21/22 (normal state only).
  void Unload();

  // The result of the selected items: key ids, three blanks, quoted user ids.
  std::string SelectionResult() const;
  int SelectedCount() const;

  // nullptr: no window shows the model.
  void SetView(View* view) { view_ = view ? view : &NoView(); }

 private:
  static View& NoView();
  void FillList();
  void ClearProperties();
  void ShowProperties(const std::string& keyId);
  void DeleteSelected(const std::vector<int>& selected);
  void CopySelected(const std::vector<int>& selected);
  void SaveWithPrivateKeys(std::string& copyText, int copied, const std::string& oneItem);
  void Changed() const;

  View* view_ = &NoView();
};

}  // namespace zvl
