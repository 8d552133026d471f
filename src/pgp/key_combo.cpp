/*
 * Fills key boxes from whichever PGP back end is in use and finds the passphrase for a key. Both
 * back ends feed the same two-pass fill: entries go in under the user id so that a sorting control
 * orders them by it, then get their final text with the key id in front. Passphrases come from the
 * stored KeyPass rows first, and the user is asked only when no row matches.
 */
#include "pgp/key_combo.h"

#include <map>

#include "core/language.h"
#include "core/scrambler.h"
#include "core/state.h"
#include "core/util.h"
#include "pgp/key_list.h"
#include "pgp/key_lookup.h"
#include "pgp/pgp_encrypt.h"

namespace zvl {

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Key id and quoted user id of a PGP 2.6 listing line ("pub  1024/ABCD1234 1996/01/01  Name
// <a@b>"); false for a line without "/".
bool ParseListingLine(const std::string& line, std::string& keyId, std::string& userId) {
  auto slash = line.find('/');
  if (slash == std::string::npos) return false;
  std::size_t start = slash + 1;
  auto end = line.find(' ', start);
  keyId = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
  userId.clear();
  // A line that ends with the key id still counts as a key, with an empty user id.
  if (end == std::string::npos) return true;
  // The field after the key id (the date) is skipped: the user id begins after the first
  // blank from the second character past the key id on.
  auto blank = line.find(' ', end + 1);
  // In the example line the blank found is the one after the date; Trim removes the second blank
  // before the name.
  if (blank != std::string::npos) userId = Quoted(Trim(line.substr(blank + 1)));
  return true;
}

}  // namespace

int ListCombo::AddItem(const std::string& text) {
  std::size_t at = items_.size();
  // Equal entries stay in the order they were added: "b" put into "a", "B", "c" lands at index 2.
  if (sorted_) {
    const std::string key = Lower(text);
    at = 0;
    while (at < items_.size() && Lower(items_[at].text) <= key) ++at;
  }
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), Item{text, 0});
  return static_cast<int>(at);
}

void ListCombo::SetItemData(int index, long data) {
  if (index >= 0 && index < ListCount()) items_[static_cast<std::size_t>(index)].data = data;
}

long ListCombo::ItemData(int index) const {
  return index >= 0 && index < ListCount() ? items_[static_cast<std::size_t>(index)].data : 0;
}

std::string ListCombo::List(int index) const {
  return index >= 0 && index < ListCount() ? items_[static_cast<std::size_t>(index)].text
                                           : std::string();
}

void ListCombo::SetList(int index, const std::string& text) {
  if (index >= 0 && index < ListCount()) items_[static_cast<std::size_t>(index)].text = text;
}

void FillKeyCombo(KeyComboControl& combo, bool secretOnly, bool reload) {
  auto& st = St();
  // Read before Clear, which may empty the text of a real combo box, and put back at the end.
  const std::string typed = combo.Text();
  combo.Clear();
  if (reload) LoadKeyList();
  // Maps each entry's number to its final text. The number travels as item data, since an index
  // goes stale once a later entry is sorted in before it.
  std::map<long, std::string> shown;
  long next = 0;
  auto add = [&](const std::string& itemText, const std::string& display) {
    int index = combo.AddItem(itemText);
    combo.SetItemData(index, next);
    shown[next++] = display;
  };
  if (!UsesPgpProgram()) {
    const auto& list = st.pgp.KeyList;
    for (int i = 0; i < st.pgp.KeyListCount && i < static_cast<int>(list.size()); ++i) {
      const KeyInfo& k = list[static_cast<std::size_t>(i)];
      if ((secretOnly && !k.IsPrivate) || k.KeyId.empty()) continue;
      add(Quoted(k.UserId), k.KeyId + "   " + Quoted(k.UserId));
    }
  } else {
    // The count limits the loop because PubKeys also holds unused empty lines.
    const int lines = static_cast<int>(SafeVal(st.PData[PD::KeyListCount]));
    for (int i = 0; i < lines && i < static_cast<int>(st.PubKeys.size()); ++i) {
      std::string keyId, userId;
      if (!ParseListingLine(st.PubKeys[static_cast<std::size_t>(i)], keyId, userId)) continue;
      add(userId, "0x" + keyId + "   " + userId);
    }
  }
  // Runs after the last AddItem; changing texts earlier would make later entries sort against key
  // ids instead of user ids.
  for (int i = 0; i < combo.ListCount(); ++i) combo.SetList(i, shown[combo.ItemData(i)]);
  combo.SetText(typed);
}

std::string GetKeyPassphrase(const std::string& key) {
  auto& st = St();
  const std::string wanted = Lower(key);
  for (const auto& row : st.KeyPass) {
    // The first row without a name ends the table; rows after it are not looked at.
    if (row[0].empty()) break;
    if (Lower(row[0]).find(wanted) != std::string::npos)
      return ScrambleSecret(std::string(kScrambledPrefix) + row[1], ConfigScrambleKey());
  }
  std::string directions = UsesPgpProgram() ? Lang(LangId::EnterPassphraseKey) + ".  " +
                                                  Lang(LangId::LeaveBoxEmptyTypePassphrase)
                                            : Lang(LangId::EnterPassphraseKey) + ":";
  std::string info;
  std::string description = FindKeyId(key, false, info);
  // A key that FindKeyId cannot describe is shown to the user as the caller gave it.
  directions += "\r\n\r\n" + (description.empty() ? key : description);
  return st.ui ? st.ui->AskPassphrase(directions) : std::string();
}

}  // namespace zvl
