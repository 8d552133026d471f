// The "Mix Keys" page of frmCfRmlr: the Mixmaster list and key ring, acted on at once.
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include "config/frm_cf_rmlr.h"
#include "config/mix_keys_page.h"
#include "core/language.h"
#include "core/message_box.h"
#include "core/state.h"
#include "pgp/mix_keys.h"
#include "platform/ui.h"

namespace zvl {

namespace fs = std::filesystem;

namespace {

// The error_code form does not throw; an empty path, a folder or an unreadable location gives
// false.
bool FileExists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

}  // namespace

// The key box and Add / Update stay usable in every state, so a key can be pasted in even when
// there is no list file yet.
void frmCfRmlr::EnableKeyButtons(bool list, bool remove) {
  lstMix->setEnabled(list);
  txtMixKey->setEnabled(true);
  cmdAdd[0]->setEnabled(true);
  cmdAdd[1]->setEnabled(remove);
}

void frmCfRmlr::LoadKeysPage() {
  lstMix->clear();
  lblPubring->clear();
  txtMixKey->clear();
  const std::string list = Files().list;
  if (!FileExists(list)) {
    lblType2->setText(Q(Lang(LangId::MixmasterListFileNotFound)));
    EnableKeyButtons(false, false);
    return;
  }
  lblType2->setText(Q(list));
  std::vector<std::string> entries;
  std::string error;
  if (!LoadMixListPage(list, entries, error)) {
    MsgBox(Lang(LangId::UnableReadMixmasterRemailerList) + "\r" + error, mb::OKOnly | mb::Critical,
           Lang(LangId::Error));
    return;
  }
  for (const std::string& e : entries) lstMix->addItem(Q(e));
  // With no current row, no key is shown until the user picks an entry; Remove stays off until
  // then.
  lstMix->setCurrentRow(-1);
  EnableKeyButtons(true, false);
}

void frmCfRmlr::ShowKey() {
  QListWidgetItem* item = lstMix->currentItem();
  // Emptying the list or setting row -1 can also lead here, with no current item to show.
  if (!item) return;
  const std::string line = U(item->text());
  txtMixKey->clear();
  const std::string ring = Files().keyRing;
  if (!FileExists(ring)) {
    EnableKeyButtons(true, false);
    lblPubring->setText(Q(Lang(LangId::MixmasterKeyRingMissing)));
    return;
  }
  std::string block;
  // Three outcomes: false is a read error, true with an empty block means the ring lacks this key,
  // and a filled block is shown.
  if (!MixKeyBlockOf(line, ring, block)) {
    MsgBox(Lang(LangId::UnableReadMixmasterKeyRing), mb::OKOnly | mb::Critical,
           Lang(LangId::Error));
    return;
  }
  if (block.empty())
    MsgBox(Lang(LangId::RemailerKeyNotInKeyRing), mb::OKOnly | mb::Exclamation,
           Lang(LangId::KeyNotFound));
  else
    txtMixKey->setPlainText(BoxText(block));
  // Remove is enabled after the "not in key ring" message as well, so a list entry without a key
  // can still be chosen for removal.
  EnableKeyButtons(true, true);
  lblPubring->setText(Q(ring));
}

void frmCfRmlr::AddClicked(int index) {
  const MixFiles files = Files();
  if (index == 0) {
    std::string error;
    const int count =
        AddMixKeysFromText(CellText(txtMixKey->toPlainText()), files.list, files.keyRing, error);
    // A negative count is a failure and leaves the page alone, so the pasted text is kept for
    // another try. Zero gives a message but still reloads, which clears the box like a successful
    // add.
    if (count < 0) {
      MsgBox(Lang(LangId::UnableUpdateMixmasterFiles) + "\r" + error, mb::OKOnly | mb::Critical,
             Lang(LangId::Error));
      return;
    }
    if (count == 0)
      MsgBox(Lang(LangId::NoKeyAdded), mb::OKOnly | mb::Critical, Lang(LangId::Error));
    LoadKeysPage();
    return;
  }
  QListWidgetItem* item = lstMix->currentItem();
  // Remove needs a chosen entry in an enabled list; without one the click does nothing.
  if (!item || !lstMix->isEnabled()) return;
  const std::string line = U(item->text());
  if (MsgBox(Lang(LangId::AskRemoveRemailer) + "\r\r" + line, mb::OKCancel | mb::Question,
             Lang(LangId::RemoveRemailer), mb::OK) != mb::OK)
    return;
  // The same list line that ShowKey looks up names the entry here, and the last argument asks for
  // removal. The reload then shows the files as they now are.
  AddMixKey(line, files.list, files.keyRing, true);
  LoadKeysPage();
}

}  // namespace zvl
