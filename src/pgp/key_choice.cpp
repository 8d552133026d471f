/*
 * Lets the user choose PGP keys and returns the choice as text, and copies, saves, deletes and
 * finds keys on the ring. ChooseKey opens one of two windows depending on UsesPgpProgram, and
 * turns an exception into a message and an empty result. KeyRingModel holds the list, selection
 * and properties without drawing them, and tells its view to refresh after changes. Tag carries
 * the preset in and the result out, so the caller must read it before unloading. ChooseKeyForSign
 * in the shared state limits the list to private keys and lasts for one ChooseKey call.
 */
#include "pgp/key_choice.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "core/language.h"
#include "core/message_box.h"
#include "core/state.h"
#include "core/text_basics.h"
#include "core/util.h"
#include "pgp/key_chooser.h"
#include "pgp/key_list.h"
#include "pgp/pgp_encrypt.h"
#include "pgp/pgp_results.h"
#include "pgp/spgp.h"
#include "platform/files.h"

namespace zvl {

namespace {

constexpr std::int32_t kExportBufferSize = 16384;
constexpr std::int32_t kPropsBufferSize = 8192;
// Texts of the private key save (the clipboard never carries a private key).

std::string KeyIdOfItem(const std::string& item) { return item.substr(0, 10); }

// Cuts at the first underscore only: "a_b_c" gives "b_c", and a word without one comes back whole.
std::string AfterUnderscore(const std::string& word) {
  auto p = word.find('_');
  return p == std::string::npos ? word : word.substr(p + 1);
}

std::string ErrorString(std::int32_t code) {
  // The vector starts zeroed, so a call that writes nothing yields an empty message.
  std::vector<char> msg(256);
  spgpgeterrorstring(code, msg.data(), static_cast<std::int32_t>(msg.size()));
  return std::string(msg.data());
}

// Overwriting comes before clear, which only sets the length to 0 and leaves the characters in the
// buffer.
void Wipe(std::string& secret) {
  std::fill(secret.begin(), secret.end(), '@');
  secret.clear();
}

// The window lives for this one call. Without Accepted the result stays empty, whatever Tag holds.
std::string ChooseWithKeyRing(const std::string& caption, const std::string& preset) {
  KeyRingModel window;
  window.Load();
  window.Caption = caption;
  window.Tag = preset;
  std::string result;
  St().pgp.keyWindows->ShowKeyRing(window);
  if (window.Accepted) result = window.Tag;
  window.Unload();
  return result;
}

std::string ChooseWithKeyChooser(const std::string& caption, const std::string& preset) {
  auto& pgp = St().pgp;
  // Unlike the key ring window, this model is kept in the shared state and loaded once, then
  // reused by later calls until it is unloaded.
  if (!pgp.KeyChooser) {
    pgp.KeyChooser = std::make_shared<KeyChooserModel>();
    pgp.KeyChooser->Load();
  }
  // The model stays alive through the show even when the window unloads it.
  std::shared_ptr<KeyChooserModel> window = pgp.KeyChooser;
  window->CancelVisible = caption != Lang(LangId::UnableEncryptTestMessageKey);
  window->Caption = caption;
  window->Tag = preset;
  // A reused model may still carry true from its last showing, which would make a window that
  // simply went away look answered.
  window->Hidden = false;
  pgp.keyWindows->ShowKeyChooser(*window);
  if (window->Unloaded) {
    // Compared first, so that a different chooser stored there during the show is not dropped by
    // mistake.
    if (St().pgp.KeyChooser == window) St().pgp.KeyChooser.reset();
    return "";
  }
  // A window that went away without OK or Cancel has chosen nothing.
  if (!window->Hidden) window->Tag.clear();
  return window->Tag;
}

}  // namespace

std::string ChooseKey(const std::string& caption, const std::string& preset) {
  std::string result;
  try {
    result = UsesPgpProgram() ? ChooseWithKeyChooser(caption, preset)
                              : ChooseWithKeyRing(caption, preset);
  } catch (const std::exception& e) {
    MsgBox(Lang(LangId::UnexpectedError) + "\r" + e.what(), mb::OKOnly | mb::Critical, "");
    result.clear();
  }
  // Reset after the try block, so it happens on failure too. A caller that wants private keys only
  // must set the flag before each call.
  St().pgp.ChooseKeyForSign = false;
  return result;
}

// --- frmKeyRing ---

KeyRingModel::View& KeyRingModel::NoView() {
  class None final : public View {
   public:
    void Refresh() override {}
    void Hide() override {}
    void Beep() override {}
    void FocusList() override {}
  };
  // A function's static object lives until the program ends, so the returned reference stays
  // valid. It has no state, so all models can share it.
  static None none;
  return none;
}

void KeyRingModel::Changed() const { view_->Refresh(); }

void KeyRingModel::Load() {
  auto& s = St();
  Left = static_cast<long>(SafeVal(s.PData[PD::KeyChoiceLeft]));
  Top = static_cast<long>(SafeVal(s.PData[PD::KeyChoiceTop]));
  FillList();
}

void KeyRingModel::FillList() {
  auto& pgp = St().pgp;
  LoadKeyList();
  List1.clear();
  ListIndex = -1;
  // The smaller of the two counts is used, so a KeyListCount larger than the vector cannot lead
  // the loop past its end.
  const int count = std::min<int>(pgp.KeyListCount, static_cast<int>(pgp.KeyList.size()));
  for (int i = 0; i < count; ++i) {
    const KeyInfo& k = pgp.KeyList[static_cast<std::size_t>(i)];
    // Skipped keys make row numbers differ from KeyList positions: if the second of three keys is
    // left out, row 1 is the third key. Later code therefore works from the id in the row's text.
    if (k.KeyId.empty()) continue;
    if (pgp.ChooseKeyForSign && !k.IsPrivate) continue;
    // The tab separates id and user name, and SelectionResult splits the row there again.
    List1.push_back({k.KeyId + "\t" + k.UserId, false});
  }
  // The first row becomes current and shows its properties, but it is not selected.
  if (!List1.empty()) SetListIndex(0);
  lblMultipleVisible = !pgp.ChooseKeyForSign;
  Changed();
}

// Selects each row containing the preset, ignoring case, and the last match becomes current. With
// matches in rows 0 and 2 both are selected, but when signing only row 2 remains, because
// SetListIndex clears the others.
void KeyRingModel::Activate() {
  if (Tag.empty()) return;
  const std::string preset = Lower(Tag);
  for (int i = 0; i < static_cast<int>(List1.size()); ++i) {
    if (Lower(List1[static_cast<std::size_t>(i)].text).find(preset) != std::string::npos) {
      SetListIndex(i);
      List1[static_cast<std::size_t>(i)].selected = true;
    } else {
      List1[static_cast<std::size_t>(i)].selected = false;
    }
  }
  // Emptied so that a further activation returns at once and leaves the user's own selection
  // alone.
  Tag.clear();
  Changed();
}

// Makes a row current, which is separate from selecting it. An index outside the list means no
// current row and disables copy and delete, but the properties shown stay until ClearProperties is
// called.
void KeyRingModel::SetListIndex(int index) {
  if (index < 0 || index >= static_cast<int>(List1.size())) {
    ListIndex = -1;
    CopyDeleteEnabled = false;
    Changed();
    return;
  }
  ListIndex = index;
  CopyDeleteEnabled = true;
  ShowProperties(KeyIdOfItem(List1[static_cast<std::size_t>(index)].text));
  // One key signs, so moving to a row takes the selection off all others.
  if (St().pgp.ChooseKeyForSign)
    for (int i = 0; i < static_cast<int>(List1.size()); ++i)
      if (i != index) List1[static_cast<std::size_t>(i)].selected = false;
  Changed();
}

// Changes the mark only: ListIndex stays, and the view is not refreshed.
void KeyRingModel::SetSelected(int index, bool selected) {
  if (index < 0 || index >= static_cast<int>(List1.size())) return;
  List1[static_cast<std::size_t>(index)].selected = selected;
}

// Asks the library for the key by its id instead of using the loaded list.
void KeyRingModel::ShowProperties(const std::string& keyId) {
  std::vector<char> buffer(kPropsBufferSize);
  spgpkeyprops(keyId.c_str(), buffer.data(), kPropsBufferSize);
  KeyInfo k = ParseKeyProperties(std::string(buffer.data()));
  Properties[kPropFingerprint] = k.Fingerprint;
  Properties[kPropType] = k.IsPrivate ? "Private" : "Public";
  Properties[kPropCreated] = k.Created;
  Properties[kPropAlgorithm] = AfterUnderscore(k.Algorithm);
  Properties[kPropBits] = k.Bits;
  Properties[kPropTrust] = AfterUnderscore(k.Trust);
  Properties[kPropValidity] = AfterUnderscore(k.Validity);
}

void KeyRingModel::ClearProperties() {
  for (auto& p : Properties) p.clear();
}

int KeyRingModel::SelectedCount() const {
  return static_cast<int>(
      std::count_if(List1.begin(), List1.end(), [](const Item& i) { return i.selected; }));
}

// Lists the ids, three spaces, then the quoted names, in list order. Rows "0xAAAAAAAA", tab, "u1"
// and "0xBBBBBBBB", tab, "u2" give: 0xAAAAAAAA 0xBBBBBBBB   "u1" "u2".
std::string KeyRingModel::SelectionResult() const {
  std::string ids, users;
  for (const auto& item : List1) {
    if (!item.selected) continue;
    auto tab = item.text.find('\t');
    std::string id = tab == std::string::npos ? item.text : item.text.substr(0, tab);
    std::string user = tab == std::string::npos ? "" : item.text.substr(tab + 1);
    ids += (ids.empty() ? "" : " ") + id;
    users += (users.empty() ? "\"" : " \"") + user + "\"";
  }
  if (ids.empty()) return "";
  return Trim(ids + "   " + users);
}

// Accepted is set even when no row is selected. Tag is then empty, so the caller gets the same
// result as from a cancelled window.
void KeyRingModel::OK() {
  Tag = SelectionResult();
  Accepted = true;
  view_->Hide();
}

void KeyRingModel::CopyKey(int index) {
  view_->FocusList();
  // Guarantees at least one selected row, which both helpers rely on when they read selected[0].
  if (ListIndex < 0 || SelectedCount() == 0) return;
  std::vector<int> selected;
  for (int i = 0; i < static_cast<int>(List1.size()); ++i)
    if (List1[static_cast<std::size_t>(i)].selected) selected.push_back(i);
  try {
    // Index 1 deletes, any other value copies.
    if (index == 1)
      DeleteSelected(selected);
    else
      CopySelected(selected);
  } catch (const std::exception& e) {
    MsgBox(Lang(LangId::UnexpectedError) + "\r" + e.what(), mb::OKOnly | mb::Critical, "");
  }
}

void KeyRingModel::DeleteSelected(const std::vector<int>& selected) {
  const std::string question = selected.size() == 1
                                   ? Lang(LangId::DeleteKeyFromKeyRing) + kCrLf + kCrLf +
                                         List1[static_cast<std::size_t>(selected[0])].text
                                   : Lang(LangId::Delete) + std::to_string(selected.size()) + " " +
                                         Lang(LangId::KeysFromKeyRing);
  if (MsgBox(question, mb::OKCancel, Lang(LangId::Confirm), mb::OK) != mb::OK) return;
  // List1 is not changed inside the loop, so the collected row numbers stay valid. The first
  // failure ends it.
  for (int i : selected) {
    const std::string keyId = KeyIdOfItem(List1[static_cast<std::size_t>(i)].text);
    std::int32_t r = spgpkeyremove(keyId.c_str());
    if (r != 0) {
      MsgBox(Lang(LangId::UnexpectedError) + "\r" +
                 (r == kSpgpKeyNotFound ? Lang(LangId::NoKeyFoundOnRingOrFile) : ErrorString(r)),
             mb::OKOnly | mb::Critical, "");
      break;
    }
  }
  // Keys removed before a failure disappear too: the list is read from the ring again.
  List1.clear();
  ListIndex = -1;
  // Reset here because FillList calls SetListIndex only when there are rows; with an empty ring
  // the button and the properties would keep their old state.
  CopyDeleteEnabled = false;
  ClearProperties();
  FillList();
}

void KeyRingModel::CopySelected(const std::vector<int>& selected) {
  // Read once, so that what is exported and the choice between file and clipboard cannot disagree.
  const bool withPrivate = ckExportPrivate;
  std::string copyText;
  int copied = 0;
  for (int i : selected) {
    const std::string& item = List1[static_cast<std::size_t>(i)].text;
    std::vector<char> buffer(kExportBufferSize);
    std::int32_t r = spgpkeyexport(KeyIdOfItem(item).c_str(), buffer.data(), kExportBufferSize,
                                   withPrivate ? 1 : 0, 0);
    // Keys exported before the failure are kept: if the second of three fails, one is passed on
    // and copied is 1.
    if (r != 0) {
      MsgBox(Lang(LangId::UnexpectedError) + " [" + std::to_string(r) + "]",
             mb::OKOnly | mb::Critical, Lang(LangId::CopyKey));
      break;
    }
    copyText += ReplaceAll(item, "\t", "   ") + kCrLf + std::string(buffer.data()) + kCrLf + kCrLf;
    // The buffer may hold a private key, and freeing it would not erase the contents.
    std::fill(buffer.begin(), buffer.end(), '\0');
    ++copied;
  }
  if (withPrivate) {
    SaveWithPrivateKeys(copyText, copied, List1[static_cast<std::size_t>(selected[0])].text);
    return;
  }
  St().clipboard->SetText(copyText);
  // The wording follows the number selected, the figure the number exported: with three selected
  // and the last one failing, the message says 2.
  if (selected.size() > 1)
    MsgBox(std::to_string(copied) + " " + Lang(LangId::KeysBeenCopiedClipboard), mb::OKOnly,
           Lang(LangId::CopyKey));
  else if (copied == 1)  // a failed export has been shown; it is not reported as copied
    MsgBox(Lang(LangId::KeyBeenCopiedClipboard) + ":\r\r" +
               List1[static_cast<std::size_t>(selected[0])].text,
           mb::OKOnly, Lang(LangId::CopyKey));
}

// Private keys never go to the clipboard, where any program can read them: they are saved
// to a file of the user's choice that only the user can read.
void KeyRingModel::SaveWithPrivateKeys(std::string& copyText, int copied,
                                       const std::string& oneItem) {
  // The destructor runs on each return below and on an exception, so the caller's text is wiped
  // however this method ends. It holds a reference because a copy would leave the original
  // untouched.
  struct WipeOnExit {
    std::string& text;
    ~WipeOnExit() { Wipe(text); }
  } wipe{copyText};
  if (copied == 0) return;
  if (MsgBox(Lang(LangId::PrivateKeysToFile) + "\r\r" + Lang(LangId::PrivateKeyCopiedToo),
             mb::OKCancel | mb::Exclamation, Lang(LangId::CopyKey), mb::OK) != mb::OK)
    return;
  auto* ui = St().ui;
  if (!ui) return;
  FileChoiceRequest request;
  request.kind = FileChoice::Save;
  request.title = Lang(LangId::CopyKey);
  request.initialFolder = St().PData[PD::WorkFolder];
  request.fileName = "keys.asc";
  request.filter = "Key files (*.asc)|*.asc|All files (*.*)|*.*";
  const std::string path = ui->ChooseFile(request);
  if (path.empty()) return;
  std::string error;
  // The leading 0 makes the mode octal: read and write for the owner, nothing for anyone else.
  if (!WriteFileAtomic(path, copyText, &error, 0600)) {
    MsgBox(Lang(LangId::UnexpectedError) + "\r" + error, mb::OKOnly | mb::Critical, "");
    return;
  }
  if (SelectedCount() > 1)
    MsgBox(std::to_string(copied) + " " + Lang(LangId::KeysSaved) + ":\r\r" + path, mb::OKOnly,
           Lang(LangId::CopyKey));
  else
    MsgBox(Lang(LangId::KeySaved) + ":\r\r" + oneItem + "\r\r" + path, mb::OKOnly,
           Lang(LangId::CopyKey));
}

// Index 0 always asks for the text. Other values repeat the last search and ask only if there was
// none. A cancelled or empty answer keeps the earlier text and the selection.
void KeyRingModel::FindKey(int index) {
  if (List1.empty()) return;
  if (index == 0 || SearchText.empty()) {
    std::string answer = SearchText;
    auto* ui = St().ui;
    if (!ui || !ui->InputBox(Lang(LangId::TextToFind), Lang(LangId::FindKey), answer) ||
        answer.empty())
      return;
    SearchText = answer;
  }
  // Cleared before searching, so a search without a match leaves nothing selected. ListIndex is
  // kept, and the next search starts from the same place.
  for (auto& item : List1) item.selected = false;
  CopyDeleteEnabled = false;
  ClearProperties();
  const int n = static_cast<int>(List1.size());
  const int start = ListIndex + 1;
  const std::string wanted = Lower(SearchText);
  for (int k = 0; k < n; ++k) {
    // Wraps round the end so that the current row is tried last: with 5 rows and row 3 current,
    // the order is 4, 0, 1, 2, 3. With no current row it starts at 0.
    const int i = (start + k) % n;
    if (Lower(List1[static_cast<std::size_t>(i)].text).find(wanted) != std::string::npos) {
      SetListIndex(i);
      List1[static_cast<std::size_t>(i)].selected = true;
      Changed();
      return;
    }
  }
  Changed();
  view_->Beep();
}

void KeyRingModel::Unload() {
  // In any other window state the position saved earlier is kept.
  if (WindowState != 0) return;
  St().PData[PD::KeyChoiceLeft] = SignPosition(static_cast<double>(Left));
  St().PData[PD::KeyChoiceTop] = SignPosition(static_cast<double>(Top));
}

}  // namespace zvl
