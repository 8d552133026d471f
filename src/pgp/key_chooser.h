#pragma once
// frmKeys: the key choice of our pgp program's back end. It lists the kept key listing
// (PubKeys, key_list.h), lists the key ring again when its file has changed, can list another
// key ring file, and keeps a history of earlier choices. The user may type any text, "-c"
// among them (conventional encryption); the combo box's text is the result as it stands.
// The model stays loaded between choices (St().pgp.KeyChooser); the Qt window shows it.
#include <string>
#include <vector>

namespace zvl {

class KeyChooserModel {
 public:
  // What the model asks of the window that shows it.
  class View {
   public:
    virtual ~View() = default;
    virtual void Refresh() = 0;  // show the model again
    virtual void Hide() = 0;     // OK, Cancel or the close box: end the modal show
    virtual void FocusCombo() = 0;
  };

  struct Item {
    std::string text;
    int index = 0;  // the PubKeys line it shows
    bool selected = false;
  };
  static constexpr int kHistoryLimit = 40;

  std::string Caption;
  // The preset while ChooseKey opens the window, "Loaded" during a choice, then the result.
  std::string Tag;
  std::string PresetText;
  bool FillPending = false;
  std::string cboIDText;
  std::vector<std::string> cboIDHistory;  // newest first
  std::vector<Item> lstKeys;              // sorted by text, case ignored
  int ListIndex = -1;
  std::string lblKeys;
  bool chkDetails = false;
  bool CancelVisible = true;
  long Left = 0, Top = 0, Width = 0, Height = 0;  // twips
  int WindowState = 0;
  bool Hidden = false;    // OK or Cancel ended the choice
  bool Unloaded = false;  // closed with the close box

  void Load();
  // Each time the window becomes active: a new choice lists again when needed and selects
  // the preset; any selection is shown in the combo box.
  void Activate();
  void ShowKeyList();
  void SelectPresetKey();
  // A click on the list: the combo box shows the selected keys.
  void SelectionChanged();
  void SetSelected(int index, bool selected);
  // cmdRead: asks for a key ring file and lists it.
  void Read();
  void SetDetails(bool on);
  void OK();
  void Cancel();
  // The close box.
  void Close();

  // The column (1-based) at which user ids begin in the listing lines.
  static int UserIdColumn();

  // nullptr: no window shows the model.
  void SetView(View* view) { view_ = view ? view : &NoView(); }

 private:
  static View& NoView();
  void ListAgain();
  bool KeyRingChanged() const;
  void Changed() const;

  View* view_ = &NoView();
};

// Where frmKeys' controls stand for an inner width and height (twips).
struct TwipBox {
  long left = 0, top = 0, width = 0, height = 0;
};
struct KeyChooserLayout {
  TwipBox lblUserID, cboID, lstKeys, lblKeys, chkDetails, cmdOK, cmdRead, cmdCancel;
};
inline constexpr long kKeyChooserMinWidth = 3200, kKeyChooserMinHeight = 2000;
KeyChooserLayout LayoutKeyChooser(long innerWidth, long innerHeight);

}  // namespace zvl
