/*
 * Keeps working copies of the account and key passphrase tables while they are edited, and puts
 * them back as a whole. Load copies both tables from the shared state, the edit methods change the
 * copies, and WriteRegistry replaces the shared tables and then empties the copies. Row r of
 * lstNym belongs to row r of WorkAccounts, and lstKeys pairs with WorkKeys likewise, so an
 * insertion, removal or swap must touch both. lstNymTag names the row whose fields are in the
 * boxes, and StoreAccountEdits carries typed text back to it.
 */
#include "nym/nym_accounts.h"

#include <algorithm>

#include "core/language.h"
#include "core/message_box.h"
#include "core/prompts.h"
#include "core/scrambler.h"
#include "core/state.h"
#include "core/util_text.h"
#include "core/window_menus.h"
#include "nym/nym_state.h"
#include "pgp/key_combo.h"
#include "pgp/pgp_decrypt.h"
#include "pgp/pgp_encrypt.h"
#include "platform/ui.h"

namespace zvl {

namespace {

// clear() alone only resets the length and can leave the characters in memory, so they are
// overwritten first.
void Wipe(std::string& text) {
  OverwriteSecret(text);
  text.clear();
}

void BusyPointer(bool busy) { St().mainView->SetBusy(busy); }

// The registry is read and written only while its lock is held; a holder may be waiting in
// a nested event loop, so the wait lets events run.
void TakeRegistryLock() {
  while (St().nym.NymRegistryLock) WaitForEvents();
  // No event runs between the last test and this line, so no other code on the event loop's thread
  // can take the lock in between.
  St().nym.NymRegistryLock = true;
}

std::vector<std::string> KeyList(bool reread) {
  ListCombo combo;
  FillKeyCombo(combo, true, reread);
  std::vector<std::string> out;
  for (int i = 0; i < combo.ListCount(); ++i) out.push_back(combo.List(i));
  return out;
}

int IndexOf(const std::vector<std::string>& list, const std::string& text) {
  auto it = std::find(list.begin(), list.end(), text);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

}  // namespace

void NymAccounts::Load() {
  keyList0 = KeyList(true);
  keyList1 = KeyList(false);
  State& s = St();
  lstNym.clear();
  TakeRegistryLock();
  // The first empty address ends the table, which is why WriteRegistry leaves no gaps between
  // rows.
  for (int r = 0; r < kRows && !s.Nyms[r][NymsCol::Address].empty(); ++r) {
    lstNym.push_back(s.Nyms[r][NymsCol::Address]);
    WorkAccounts[r] = s.Nyms[r];
    for (int c : {NymsCol::CurrentSets, NymsCol::PriorSets})
      if (WorkAccounts[r][c].size() > kRecordSetBoxLimit)
        WorkAccounts[r][c].resize(kRecordSetBoxLimit);
  }
  s.nym.NymRegistryLock = false;
  lstKeys.clear();
  for (int k = 0; k < kRows && !s.KeyPass[k][KeyPassCol::UserId].empty(); ++k) {
    lstKeys.push_back(s.KeyPass[k][KeyPassCol::UserId]);
    WorkKeys[k] = s.KeyPass[k];
  }
  lstKeysIndex = -1;
  // With the tag at -1, the SelectAccount call below stores nothing; otherwise the emptied boxes
  // could overwrite a row just loaded.
  lstNymTag = lstNymIndex = -1;
  txtAccount = {};
  cboKey0.clear();
  if (!lstNym.empty()) SelectAccount(0);
  s.nym.NymConfigOpen = true;
}

void NymAccounts::Clear() {
  for (auto& row : WorkAccounts) row = {};
  for (auto& row : WorkKeys) {
    Wipe(row[KeyPassCol::Passphrase]);
    row[KeyPassCol::UserId].clear();
  }
}

void NymAccounts::StoreAccountEdits() {
  if (lstNymTag < 0 || lstNymTag >= static_cast<int>(lstNym.size())) return;
  auto& row = WorkAccounts[lstNymTag];
  for (int c = 0; c < 3; ++c) row[c] = txtAccount[c];
  row[NymsCol::AccountKey] = cboKey0;
  lstNym[lstNymTag] = txtAccount[0];
}

// The account being left is stored before its boxes are refilled. An index out of range leaves no
// account selected, and text still in the boxes then belongs to no row.
void NymAccounts::SelectAccount(int index) {
  StoreAccountEdits();
  lstNymIndex = lstNymTag = index;
  if (index < 0 || index >= static_cast<int>(lstNym.size())) {
    lstNymIndex = lstNymTag = -1;
    return;
  }
  const auto& row = WorkAccounts[index];
  for (int c = 0; c < 3; ++c) txtAccount[c] = row[c];
  cboKey0 = row[NymsCol::AccountKey];
}

void NymAccounts::AddressTyped(const std::string& text) {
  txtAccount[0] = text;
  if (lstNymTag >= 0 && lstNymTag < static_cast<int>(lstNym.size())) lstNym[lstNymTag] = text;
}

void NymAccounts::New() {
  StoreAccountEdits();
  if (lstNym.size() >= kNymAccountListMax) return;
  const int row = static_cast<int>(lstNym.size());
  lstNym.push_back(kNewAccountAddress);
  WorkAccounts[row] = {kNewAccountAddress, "", "", ""};
  SelectAccount(row);
}

void NymAccounts::Delete() {
  StoreAccountEdits();
  const int i = lstNymIndex;
  if (i < 0 || i >= static_cast<int>(lstNym.size())) return;
  if (MsgBox(Lang(LangId::DeleteNymAccount) + " " + lstNym[i] + " ?",
             mb::OKCancel | mb::Exclamation, Lang(LangId::Confirm)) != mb::OK)
    return;
  lstNym.erase(lstNym.begin() + i);
  // Rows above i move down one place to stay in step with lstNym: after deleting row 1 of three,
  // the old row 2 is row 1. The tag is dropped below so that the boxes are not stored into the row
  // that moved in.
  for (int r = i; r < kRows - 1; ++r) WorkAccounts[r] = WorkAccounts[r + 1];
  WorkAccounts[kRows - 1] = {};
  txtAccount = {};
  cboKey0.clear();
  lstNymTag = lstNymIndex = -1;
}

// A move that cannot happen leaves the shown account as it is, so that what is typed next
// still reaches its row.
void NymAccounts::Move(bool up) {
  StoreAccountEdits();
  const int i = lstNymIndex;
  const int n = static_cast<int>(lstNym.size());
  const int to = up ? i - 1 : i + 1;
  if (n < 2 || i < 0 || i >= n || to < 0 || to >= n) return;
  std::swap(WorkAccounts[i], WorkAccounts[to]);
  std::swap(lstNym[i], lstNym[to]);
  // The boxes still show the moved account, but row i now holds its neighbour. Without this reset,
  // SelectAccount would store the boxes over that neighbour.
  lstNymTag = -1;
  SelectAccount(to);
}

// WorkKeys holds the scrambled text without its prefix, so the prefix is added again for
// StoredToPlain. The result is a readable passphrase, which the caller has to wipe.
std::string NymAccounts::StoredPlain(int k) const {
  const std::string& stored = WorkKeys[k][KeyPassCol::Passphrase];
  if (stored.empty()) return {};
  return StoredToPlain(std::string(kScrambledPrefix) + stored, ConfigScrambleKey());
}

void NymAccounts::WipePassBoxes() {
  for (auto& t : txtPass) Wipe(t);
}

void NymAccounts::ShowKey(int index) {
  if (index < 0 || index >= static_cast<int>(lstKeys.size())) return;
  lstKeysIndex = index;
  // While this is set, KeyBoxChanged only records the text; otherwise it would reset lstKeysIndex
  // to -1.
  FillingKeyBox = true;
  cboKey1 = WorkKeys[index][KeyPassCol::UserId];
  FillingKeyBox = false;
  WipePassBoxes();
  std::string plain = StoredPlain(index);
  // The marker stands for a key without a passphrase and is kept out of the box, which stays
  // empty.
  if (plain != kNoPassphraseMarker) txtPass[0] = plain;
  Wipe(plain);
}

void NymAccounts::KeyBoxChanged(const std::string& text) {
  cboKey1 = text;
  if (FillingKeyBox) return;
  WipePassBoxes();
  lstKeysIndex = -1;
}

void NymAccounts::AddUpdate() {
  const std::string key = Trim(cboKey1);
  if (key.empty()) return;
  // The two entries are compared only when both are filled. ShowKey fills just the first, so a
  // shown key can be saved again without retyping its passphrase.
  if (!txtPass[0].empty() && !txtPass[1].empty() && txtPass[0] != txtPass[1]) {
    WipePassBoxes();
    MsgBox(Lang(LangId::PassphrasesDoNotMatch), mb::OKOnly | mb::Critical,
           Lang(LangId::PassphraseMismatch));
    return;
  }
  int k = IndexOf(lstKeys, key);
  if (k < 0) {
    if (lstKeys.size() >= kNymAccountListMax) return;
    k = static_cast<int>(lstKeys.size());
    lstKeys.push_back(key);
    WorkKeys[k][KeyPassCol::UserId] = key;
  }
  Wipe(WorkKeys[k][KeyPassCol::Passphrase]);
  std::string why;
  std::string stored = ScrambleToStored(txtPass[0].empty() ? kNoPassphraseMarker : txtPass[0],
                                        ConfigScrambleKey(&why));
  // An empty result signals failure, with the reason in why. On success the prefix is cut off, the
  // form StoredPlain expects.
  if (stored.empty())
    MsgBox(Lang(LangId::Error) + ": " + why, mb::OKOnly | mb::Critical, Lang(LangId::Error));
  else
    WorkKeys[k][KeyPassCol::Passphrase] = stored.substr(kScrambledPrefix.size());
  cboKey1.clear();
  WipePassBoxes();
  lstKeysIndex = -1;
}

void NymAccounts::Remove() {
  const std::string key = Trim(cboKey1);
  if (key.empty()) return;
  const int k = IndexOf(lstKeys, key);
  if (k >= 0) {
    lstKeys.erase(lstKeys.begin() + k);
    for (int r = k; r < kRows - 1; ++r) {
      // Each row is wiped before the next one is copied over it, since plain assignment may leave
      // part of the longer old text in memory. The last row has no successor and is wiped after
      // the loop.
      Wipe(WorkKeys[r][KeyPassCol::Passphrase]);
      WorkKeys[r] = WorkKeys[r + 1];
    }
    WorkKeys[kRows - 1][KeyPassCol::UserId].clear();
    Wipe(WorkKeys[kRows - 1][KeyPassCol::Passphrase]);
  }
  cboKey1.clear();
  WipePassBoxes();
  lstKeysIndex = -1;
}

void NymAccounts::TestKey(int index) {
  if (index < 0 || index >= static_cast<int>(lstKeys.size())) return;
  BusyPointer(true);
  const std::string& line = lstKeys[index];
  // Only the part before the first run of three spaces is passed on as the key: "abc   def" gives
  // "abc". A line without such a run is used whole.
  const auto cut = line.find("   ");
  std::string pass = StoredPlain(index);
  const std::string error =
      TestPassphrase(cut == std::string::npos ? line : line.substr(0, cut), pass);
  Wipe(pass);
  BusyPointer(false);
  if (error.empty())
    MsgBox(Lang(LangId::PassphraseOpensPrivateKey), mb::OKOnly | mb::Information,
           Lang(LangId::PassphraseTest));
  else
    MsgBox(error, mb::OKOnly | mb::Critical, Lang(LangId::PassphraseTest));
}

// Copies from the working rows, not from the boxes, so StoreAccountEdits must have run for the
// last typed changes to be included.
void NymAccounts::WriteRegistry() {
  State& s = St();
  // The lock comes first: a holder waiting in a nested loop must never see the tables empty.
  TakeRegistryLock();
  s.nym.NymTagCache.clear();
  for (auto& row : s.Nyms) row = {};
  for (auto& row : s.KeyPass) {
    Wipe(row[KeyPassCol::Passphrase]);
    row[KeyPassCol::UserId].clear();
  }
  int to = 0;
  for (std::size_t i = 0; i < lstNym.size(); ++i) {
    const auto& row = WorkAccounts[i];
    // Accounts with a blank address are dropped and the rest close up: with row 1 of three blank,
    // rows 0 and 2 are written to 0 and 1.
    if (Trim(row[NymsCol::Address]).empty()) continue;
    for (int c = 0; c < 4; ++c) s.Nyms[to][c] = Trim(row[c]);
    ++to;
  }
  s.nym.NymRegistryLock = false;
  for (std::size_t k = 0; k < lstKeys.size(); ++k) s.KeyPass[k] = WorkKeys[k];
  // The working rows are now empty while lstNym and lstKeys still have their entries. Load must
  // run before another write, or the tables would be replaced with blanks.
  Clear();
}

}  // namespace zvl
