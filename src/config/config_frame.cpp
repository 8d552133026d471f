/*
 * Runs the common life of the settings dialogs: open, edit, apply, check, close. A table of specs
 * holds what differs as data, and ConfigDialogSide does what differs as behaviour. Ok is the
 * centre; when the section is busy it parks the frame in Waiting, and the BusyWait timer calls Ok
 * again once the section is free. The phase and the shared SettingsApplying cell have to change
 * together, as the cell is visible outside the frame.
 */
#include "config/config_frame.h"

#include "core/state.h"
#include "core/util_text.h"
#include "core/window_menus.h"
#include "pgp/busy_checks.h"

namespace zvl {

const std::vector<ConfigDialogSpec>& ConfigDialogSpecs() {
  // clang-format off
  static const std::vector<ConfigDialogSpec> kSpecs = {
      {"frmCfGlobal", 0, "Global - Configuration", "Global", 1, "fraGlobal", 3, "cmdGlobal", PD::ConfigGlobalLeft,
       PD::ConfigGlobalTop, true, "tabGlobal", {"&Program", "&PGP", "&Dialer"},
       {"#CfgGlobalProgram", "#CfgGlobalPGP", "#CfgGlobalDialer"}},
      {"frmCfRet", 1, "Retrieval - Configuration", "Ret", 6, "fraOpt", 2, "cmdOpt", PD::ConfigRetrievalLeft, PD::ConfigRetrievalTop,
       false, "tabOpt", {"Options", "Filters"}, {"#CfgRetOptions", "#CfgRetFilters"}},
      {"frmCfBook", 2, "Books - Configuration", "Books", 0, "fraOpt", 2, "cmdOpt", PD::ConfigBooksLeft, PD::ConfigBooksTop, false,
       "tabOpt", {"Options", "Choice Lists"}, {"#CfgBooksOptions", "#CfgBooksChoice"}},
      {"frmCfRmlr", 3, "Remailers - Configuration", "Remailers", 4, "fraRmlr", 4, "cmdRmlr", PD::ConfigRemailersLeft,
       PD::ConfigRemailersTop, true, "tabRmlr", {"&Auto", "&Mixmaster", "Mix &Keys", "&Capabilities"},
       {"#CfgRmlrAuto", "#CfgRmlrMix", "#CfgRmlrMixKeys", "#CfgRmlrCaps"}},
      {"frmCfStats", 4, "Stats - Configuration", "Stats", 5, "fraStats", 4, "cmdStats", PD::ConfigStatsLeft, PD::ConfigStatsTop,
       true, "tabStats", {"O&ptions", "C&ypherpunk", "&Mixmaster", "&Bookmarks"},
       {"#CfgStatsOptions", "#CfgStatsCPunk", "#CfgStatsMix", "#CfgStatsBookmarks"}},
      {"frmCfProf", 6, "", "Send", 3, "fraProf", 4, "cmdProf", PD::ConfigProfilesLeft, PD::ConfigProfilesTop, true, "tabProf", {}, {}},
      {"frmCfNym", 9, "Nym Accounts - Configuration", "Nyms", 2, "fraNym", 2, "cmdOK", PD::ConfigNymLeft, PD::ConfigNymTop,
       true, "tabNym", {"&Nym Accounts", "&Key Passphrases"}, {"#CfgNymsAccounts", "#CfgNymsPass"}},
  };
  // clang-format on
  return kSpecs;
}

// The result points into the static table, so it stays valid for the whole run; an unknown form
// name gives null.
const ConfigDialogSpec* FindConfigDialogSpec(const std::string& form) {
  for (const auto& spec : ConfigDialogSpecs())
    if (spec.form == form) return &spec;
  return nullptr;
}

ConfigFrame::ConfigFrame(const ConfigDialogSpec& spec, ConfigDialogSide& side, TimerBackend* timers)
    : busy(timers, [this] { Ok(); }), spec_(spec), side_(side), section_(spec.section) {
  // A later frame for the same form replaces this entry, which is why the destructor compares the
  // pointer before erasing.
  St().config.OpenDialogs[spec_.form] = this;
}

ConfigFrame::~ConfigFrame() {
  busy.Stop();
  // After Unload the cell is already cleared, and it may since have been set by a new frame, so a
  // closed frame leaves it alone.
  if (phase_ != Phase::Closed) St().SettingsApplying[spec_.applyingCell] = false;
  auto& open = St().config.OpenDialogs;
  auto it = open.find(spec_.form);
  if (it != open.end() && it->second == this) open.erase(it);
}

long ConfigFrame::StoredLeft() const {
  return static_cast<long>(SafeVal(St().PData[spec_.leftCell]));
}

long ConfigFrame::StoredTop() const {
  return static_cast<long>(SafeVal(St().PData[spec_.topCell]));
}

void ConfigFrame::BackToEditing() {
  St().SettingsApplying[spec_.applyingCell] = false;
  side_.ShowApplying(false);
  phase_ = Phase::Editing;
}

// Makes one attempt to apply the dialog. The Waiting phase passes the guard below on purpose,
// because the retry after a wait enters here and repeats every step from the start.
void ConfigFrame::Ok() {
  // A second start while the values are being applied (the settings check lets events run)
  // must not apply them twice.
  if (phase_ == Phase::Applying || phase_ == Phase::Closed) return;
  // A refusal on a retry must also lift the applying state that the wait left in place; on a first
  // attempt nothing has been set yet.
  if (!side_.OkFirstStep()) {
    if (phase_ == Phase::Waiting) BackToEditing();
    return;
  }
  phase_ = Phase::Applying;
  side_.ShowApplying(true);
  // Raised before the busy test, so it stays set throughout a wait.
  St().SettingsApplying[spec_.applyingCell] = true;
  if (IsSectionBusy(section_)) {
    phase_ = Phase::Waiting;
    busy.Start(section_);
    return;
  }
  if (!side_.ApplyControls()) {
    BackToEditing();
    return;
  }
  const bool clean = RunCheckSettings(section_, false, false);
  // A failed check keeps the window open only where the spec asks for it; the retrieval and books
  // dialogs close anyway.
  if (clean || !spec_.staysOpenAfterFailedCheck) {
    side_.ShowApplying(false);
    phase_ = Phase::Editing;  // the window may close now
    side_.CloseDialog();      // may end this frame: nothing may follow
    return;
  }
  BackToEditing();
  side_.AfterFailedCheck();
}

// Only the first call stores the position. Stopping the wait keeps a later tick from applying
// values for a window that is gone.
void ConfigFrame::Unload(long leftTwips, long topTwips) {
  if (phase_ == Phase::Closed) return;
  busy.Stop();
  phase_ = Phase::Closed;
  auto& st = St();
  st.SettingsApplying[spec_.applyingCell] = false;
  st.PData[spec_.leftCell] = SignPosition(static_cast<double>(leftTwips));
  st.PData[spec_.topCell] = SignPosition(static_cast<double>(topTwips));
}

// The dialog's own anchor takes precedence. Otherwise the tab picks one, and a tab out of range
// takes the first: for frmCfBook, tab 1 gives "#CfgBooksChoice" and tab -1 gives
// "#CfgBooksOptions". A spec without anchors gives an empty text.
std::string ConfigFrame::HelpAnchor(int tab) const {
  std::string anchor = side_.HelpAnchor(tab);
  if (!anchor.empty()) return anchor;
  const auto& anchors = spec_.helpAnchors;
  if (anchors.empty()) return {};
  return tab >= 0 && static_cast<std::size_t>(tab) < anchors.size() ? anchors[tab] : anchors[0];
}

void ConfigFrame::Help(int tab) { ShowHelp(0, HelpAnchor(tab), kConfigHelpTopic); }

bool ConfigFrame::KeyDown(int& keyCode, int shift, int tab) {
  // The shared function keys go first; a key code of 0 afterwards means the key was used up, so F1
  // opens this dialog's help only if it is still unclaimed.
  HandleFunctionKey(keyCode, shift);
  if (keyCode == 0) return true;
  constexpr int kF1 = 112;
  if (keyCode == kF1 && shift == 0) {
    keyCode = 0;
    Help(tab);
    return true;
  }
  return false;
}

}  // namespace zvl
