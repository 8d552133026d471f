#pragma once
// What every configuration dialog shares, without a window: its row of the dialog table, the
// OK routine that applies the edited values under the busy interlock and runs the settings
// check, the busy wait, unloading (flag and position cells), Help and the function keys.
// The window side (ConfigDialogSide) supplies the dialog's own steps.
#include <string>
#include <vector>

#include "config/busy_wait.h"

namespace zvl {

// One dialog's row of the table the frame runs from.
struct ConfigDialogSpec {
  std::string form;      // "frmCfRet"
  int opener = 0;        // the ShowConfigDialog index that opens it (6 for the profiles)
  std::string caption;   // empty: set when the dialog is set up (the profiles)
  std::string section;   // the settings check's section; the profiles set theirs by kind
  int applyingCell = 0;  // its cell of SettingsApplying
  std::string frames;    // the name of its page array ("fraOpt")
  int frameCount = 0;
  std::string buttons;            // the name of its OK (0) / Cancel (1) array ("cmdOpt")
  int leftCell = 0, topCell = 0;  // PData cells of its position, in twips
  bool staysOpenAfterFailedCheck = false;
  std::string tabStrip;                  // the name of its tab strip ("tabOpt")
  std::vector<std::string> tabs;         // tab captions in order (none for the profiles)
  std::vector<std::string> helpAnchors;  // help anchor by tab on top
};

// The table of the seven dialogs; nullptr for a name that is none of them.
const ConfigDialogSpec* FindConfigDialogSpec(const std::string& form);
const std::vector<ConfigDialogSpec>& ConfigDialogSpecs();

// The help topic every configuration dialog opens its anchors in.
inline constexpr char kConfigHelpTopic[] = "2";

// The window's part of the frame.
class ConfigDialogSide {
 public:
  virtual ~ConfigDialogSide() = default;
  // The dialog's first step of OK; false refuses OK, and the dialog stays editable.
  virtual bool OkFirstStep() { return true; }
  // True: the hourglass, the OK button and every page disabled (the tab strip, Cancel and Help
  // stay usable). False: all of it back to normal.
  virtual void ShowApplying(bool applying) = 0;
  // Copies the controls into the settings tables; false refuses OK with nothing written (the
  // dialog has told the user why).
  virtual bool ApplyControls() = 0;
  // After a failed settings check, for a dialog that stays open (controls already enabled).
  virtual void AfterFailedCheck() {}
  // Closes the window; its close leads to ConfigFrame::Unload.
  virtual void CloseDialog() = 0;
  // The help anchor while tab `tab` (0-based) is on top; empty: the table's.
  virtual std::string HelpAnchor(int /*tab*/) const { return {}; }
};

class ConfigFrame {
 public:
  enum class Phase { Editing, Applying, Waiting, Closed };

  // Enters itself in St().config.OpenDialogs; the timer runs on `timers`.
  ConfigFrame(const ConfigDialogSpec& spec, ConfigDialogSide& side, TimerBackend* timers);
  ~ConfigFrame();
  ConfigFrame(const ConfigFrame&) = delete;
  ConfigFrame& operator=(const ConfigFrame&) = delete;

  const ConfigDialogSpec& Spec() const { return spec_; }
  const std::string& Section() const { return section_; }
  void SetSection(const std::string& section) { section_ = section; }
  Phase State() const { return phase_; }
  ConfigDialogSide& Side() { return side_; }

  // The stored position in twips (an empty or unreadable cell gives 0).
  long StoredLeft() const;
  long StoredTop() const;

  // The Click of OK, and the busy wait's retry.
  void Ok();
  // The window is closing (Cancel, close box, end of OK): the wait ends, the flag is cleared
  // and the position is stored as " 1200". Later calls do nothing.
  void Unload(long leftTwips, long topTwips);

  // The dialog's key handler (key preview): the program's function keys first, then F1
  // without Shift, Ctrl or Alt opens Help at the anchor of tab `tab`. True when consumed.
  bool KeyDown(int& keyCode, int shift, int tab);
  void Help(int tab);
  std::string HelpAnchor(int tab) const;

  BusyWait busy;  // tmrProgBusy

 private:
  void BackToEditing();
  const ConfigDialogSpec& spec_;
  ConfigDialogSide& side_;
  std::string section_;
  Phase phase_ = Phase::Editing;
};

}  // namespace zvl
