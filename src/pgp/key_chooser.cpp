/*
 * Runs a key choice over the listing kept in St().PubKeys: it decides whether the key ring must be
 * listed again, shows the lines sorted, and turns the selected rows into the result text. Tag
 * carries the state: a preset comes in, Activate swaps it for "Loaded", and OK leaves the result
 * there while Cancel and Close leave it empty. Load comes before the first Activate, because it
 * sets the FillPending that makes an unchanged listing appear.
 */
#include "pgp/key_chooser.h"

#include <algorithm>
#include <cmath>

#include "core/language.h"
#include "core/state.h"
#include "core/util.h"
#include "pgp/key_list.h"

namespace zvl {

namespace {

constexpr char kLoaded[] = "Loaded";

std::string LineAt(int index) {
  const auto& keys = St().PubKeys;
  return index >= 0 && static_cast<std::size_t>(index) < keys.size()
             ? keys[static_cast<std::size_t>(index)]
             : std::string();
}

// PubKeys is allocated with spare empty lines, so its size is not the number of keys. The stored
// count is held between 0 and that size, which keeps a bad setting from reading past the end.
int StoredCount() {
  int count = static_cast<int>(SafeVal(St().PData[PD::KeyListCount]));
  int size = static_cast<int>(St().PubKeys.size());
  return std::max(0, std::min(count, size));
}

std::string FromColumn(const std::string& line, int column) {
  std::size_t from = static_cast<std::size_t>(std::max(column, 1) - 1);
  return from < line.size() ? line.substr(from) : std::string();
}

}  // namespace

KeyChooserModel::View& KeyChooserModel::NoView() {
  class None final : public View {
   public:
    void Refresh() override {}
    void Hide() override {}
    void FocusCombo() override {}
  };
  // Stands in when no window is attached, so view_ is never null and the methods call it without a
  // check. It holds no state, so all models can share it.
  static None none;
  return none;
}

void KeyChooserModel::Changed() const { view_->Refresh(); }

// Skips three words and the blanks after them on the first line, and takes that column for the
// whole listing. For "pub  1024/ABCD1234 1996/01/01  Name" the name stands at offset 31, so the
// result is 32. An empty listing gives 1.
int KeyChooserModel::UserIdColumn() {
  const std::string line = LineAt(0);
  std::size_t p = 0;
  for (int word = 0; word < 3; ++word) {
    while (p < line.size() && line[p] != ' ') ++p;
    while (p < line.size() && line[p] == ' ') ++p;
  }
  return static_cast<int>(p) + 1;
}

void KeyChooserModel::Load() {
  auto& s = St();
  Left = static_cast<long>(SafeVal(s.PData[PD::KeyChooserLeft]));
  Top = static_cast<long>(SafeVal(s.PData[PD::KeyChooserTop]));
  long w = static_cast<long>(SafeVal(s.PData[PD::KeyChooserWidth]));
  long h = static_cast<long>(SafeVal(s.PData[PD::KeyChooserHeight]));
  // Without a stored size the present Width and Height stay; a single zero counts as no size.
  if (w != 0 && h != 0) {
    Width = w;
    Height = h;
  }
  FillPending = true;
}

bool KeyChooserModel::KeyRingChanged() const {
  double date = 0;
  // A key ring file that cannot be looked at counts as changed, which leads to a new listing.
  if (!KeyRingFileDate(St().PData[PD::KeyListRing], date)) return true;
  double kept = SafeCDate(St().PData[PD::KeyListDate]);
  // Dates count days, so times 86400 they are seconds. Comparing whole seconds hides the fraction
  // that the kept date may lose as text.
  return std::llround(date * 86400) != std::llround(kept * 86400);
}

void KeyChooserModel::ListAgain() {
  lblKeys.clear();
  lstKeys.clear();
  ListIndex = -1;
  // When this fails it leaves a key count of 0, so ShowKeyList then shows an empty list.
  ListKeysWithPgp("");
  ShowKeyList();
}

void KeyChooserModel::Activate() {
  auto& s = St();
  // Only a new choice gets past this test; activating the window again during a choice finds
  // "Loaded" and keeps the list and selection.
  if (Tag != kLoaded) {
    PresetText = Tag;
    Tag = kLoaded;
    Changed();
    const bool kept = SafeVal(s.PData[PD::KeyListCount]) != 0;
    if (kept && s.PData[PD::KeyListRing] != kNoAutoKeyRing && !s.PData[PD::KeyListRing].empty()) {
      if (KeyRingChanged()) {
        ListAgain();
      } else {
        if (FillPending) ShowKeyList();
        if (!PresetText.empty()) SelectPresetKey();
      }
    } else if (s.PData[PD::KeyListRing] != kNoAutoKeyRing) {
      // Reached with no kept keys or with an empty ring name, as after Read listed another file,
      // so the default key ring comes back.
      ListAgain();
    }
    // A listing that named no key ring cannot be watched: it is shown as kept.
    if (s.PData[PD::KeyListRing] == kNoAutoKeyRing) {
      if (FillPending) ShowKeyList();
      if (!PresetText.empty()) SelectPresetKey();
    }
    FillPending = false;
    view_->FocusCombo();
  }
  // With nothing selected the combo box is left alone, so text the user typed survives.
  if (std::any_of(lstKeys.begin(), lstKeys.end(), [](const Item& i) { return i.selected; }))
    SelectionChanged();
  Changed();
}

void KeyChooserModel::ShowKeyList() {
  auto& s = St();
  lstKeys.clear();
  ListIndex = -1;
  const int start = chkDetails ? 1 : UserIdColumn();
  const int count = StoredCount();
  // Each item remembers its PubKeys line, because sorting moves the rows and the shown text may
  // lack the key id.
  for (int i = 0; i < count; ++i) lstKeys.push_back({FromColumn(LineAt(i), start), i, false});
  std::stable_sort(lstKeys.begin(), lstKeys.end(),
                   [](const Item& a, const Item& b) { return Lower(a.text) < Lower(b.text); });
  const std::string ring =
      s.PData[PD::KeyListRing] == kNoAutoKeyRing ? "???" : s.PData[PD::KeyListRing];
  lblKeys = "Keyring: " + ring + "  " + s.PData[PD::KeyListCount] + " keys found.";
  if (!PresetText.empty()) SelectPresetKey();
  Changed();
}

void KeyChooserModel::SelectPresetKey() {
  const std::string wanted = Lower(PresetText);
  int found = -1;
  for (int i = 0; i < static_cast<int>(lstKeys.size()) && found < 0; ++i)
    if (Lower(lstKeys[static_cast<std::size_t>(i)].text).find(wanted) != std::string::npos)
      found = i;
  if (found >= 0) {
    for (auto& item : lstKeys) item.selected = false;
    lstKeys[static_cast<std::size_t>(found)].selected = true;
    ListIndex = found;
  }
  // Cleared even without a match, so that a preset is applied once and a later refill does not
  // bring it back.
  PresetText.clear();
  Changed();
}

void KeyChooserModel::SetSelected(int index, bool selected) {
  if (index < 0 || index >= static_cast<int>(lstKeys.size())) return;
  lstKeys[static_cast<std::size_t>(index)].selected = selected;
}

// Builds the result from the full PubKeys lines, whatever the rows show. One selected key gives
// 0xABCD1234   "Name <a@b>"; with two, both ids come first, then both quoted user ids.
void KeyChooserModel::SelectionChanged() {
  const int column = UserIdColumn();
  std::string ids, users;
  for (const auto& item : lstKeys) {
    if (!item.selected) continue;
    const std::string line = LineAt(item.index);
    auto slash = line.find('/');
    if (slash != std::string::npos) {
      auto blank = line.find(' ', slash + 1);
      ids += "0x" +
             line.substr(slash + 1,
                         blank == std::string::npos ? std::string::npos : blank - slash - 1) +
             " ";
    }
    users += "\"" + FromColumn(line, column) + "\" ";
  }
  // The ids already end in a blank, so two more make the three that separate them from the user
  // ids.
  cboIDText = ids.empty() ? Trim(users) : ids + "  " + Trim(users);
  Changed();
}

void KeyChooserModel::Read() {
  std::string answer;
  auto* ui = St().ui;
  if (ui && !ui->InputBox(Lang(LangId::KeyRingFileList) + ":\r\r(" +
                              Lang(LangId::LeaveEmptyDefaultKeyRing) + ")",
                          Lang(LangId::ReadKeyRing), answer))
    answer.clear();
  // A file name without a dot gets ".pgp", so "friends" becomes "friends.pgp". An empty answer
  // stays empty and lists the default key ring.
  if (!answer.empty() && SplitPath(answer, 1).find('.') == std::string::npos)
    answer = SplitPath(answer, 0) + SplitPath(answer, 1) + ".pgp";
  lblKeys.clear();
  lstKeys.clear();
  ListIndex = -1;
  ListKeysWithPgp(answer);
  ShowKeyList();
}

void KeyChooserModel::SetDetails(bool on) {
  // The rows are built anew, so their selection goes, while the combo box keeps its text.
  chkDetails = on;
  ShowKeyList();
}

void KeyChooserModel::OK() {
  auto& s = St();
  Tag = cboIDText;
  const std::string firstWord = LeftOf(Tag, " ");
  // The first word of the result is looked for anywhere in the earlier entries, so a key id
  // already in the history is not added again.
  const bool known =
      std::any_of(cboIDHistory.begin(), cboIDHistory.end(),
                  [&](const std::string& e) { return e.find(firstWord) != std::string::npos; });
  if (static_cast<int>(cboIDHistory.size()) < kHistoryLimit && !known)
    cboIDHistory.insert(cboIDHistory.begin(), Tag);
  // Only a normal window has a position and size worth restoring in Load.
  if (WindowState == 0) {
    s.PData[PD::KeyChooserLeft] = SignPosition(static_cast<double>(Left));
    s.PData[PD::KeyChooserTop] = SignPosition(static_cast<double>(Top));
    s.PData[PD::KeyChooserWidth] = SignPosition(static_cast<double>(Width));
    s.PData[PD::KeyChooserHeight] = SignPosition(static_cast<double>(Height));
  }
  Hidden = true;
  Changed();
  view_->Hide();
}

void KeyChooserModel::Cancel() {
  Tag.clear();
  // Hidden without Unloaded tells this apart from Close.
  Hidden = true;
  view_->Hide();
}

void KeyChooserModel::Close() {
  Unloaded = true;
  Tag.clear();
  view_->Hide();
}

KeyChooserLayout LayoutKeyChooser(long w, long h) {
  KeyChooserLayout l;
  // Gaps and button widths are shares of the width. At 3200 twips the gap is 243, and the buttons
  // begin at 243, 1350 and 2137, the last ending at 3001.
  const long gap = std::lround(0.076 * static_cast<double>(w));
  const long buttonTop = h - 336;
  constexpr long kButtonHeight = 300, kLineHeight = 240, kLeft = 66;
  l.lblUserID = {kLeft, 40, w - 132, kLineHeight};
  l.cboID = {kLeft, 260, w - 132, 315};
  l.lstKeys = {kLeft, 580, w - 132, h - 1188};
  // Ends 60 twips before the check box, and never gets a negative width in a narrow window.
  l.lblKeys = {kLeft, h - 576, std::max(0L, w - 864 - kLeft - 60), kLineHeight};
  l.chkDetails = {w - 864, h - 576, 800, kLineHeight};
  l.cmdOK = {gap, buttonTop, std::lround(0.27 * static_cast<double>(w)), kButtonHeight};
  l.cmdRead = {l.cmdOK.left + l.cmdOK.width + gap, buttonTop,
               std::lround(0.17 * static_cast<double>(w)), kButtonHeight};
  l.cmdCancel = {l.cmdRead.left + l.cmdRead.width + gap, buttonTop,
                 std::lround(0.27 * static_cast<double>(w)), kButtonHeight};
  return l;
}

}  // namespace zvl
