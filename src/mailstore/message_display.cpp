/*
 * Decides what the viewer's message pane shows for the current row and tab, and keeps the outcome
 * as plain fields such as visibility flags and label text. A row shown by list, keyboard or button
 * passes through ShowingStep, which picks the tab and runs TabClick; that leads to the text, Info
 * or attachment page, and Render fills the text page. The Headers, Raw and reply choices live in
 * St().PData by tab, so they outlast the row. SuppressEvents is raised around changes to controls
 * so that the handlers ignore them. ShownItemIndex must be set before ShowingStep runs, since the
 * pages find their row through it.
 */
#include "mailstore/message_display.h"

#include <filesystem>

#include "core/language.h"
#include "core/main_window_log.h"
#include "core/message_box.h"
#include "core/pdata_cells.h"
#include "core/state.h"
#include "core/util_file.h"
#include "core/util_text.h"
#include "mailstore/mail_viewer.h"
#include "nym/reply_block_lookup.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace zvl {

namespace {

std::string Folder() { return St().mailstore.CurrentMailFolder; }

// Upper case, so callers can compare with literals such as "ML0" whatever the case on disk.
std::string Ext(const std::string& name) { return Upper(SplitPath(name, 3)); }
// Cuts at the last dot only: "a.b.ML0" gives "a.b", and a name without a dot comes back whole.
std::string Stem(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// The name of a file in the folder shown, matched without regard to case; "" when absent.
std::string Found(const std::string& name) { return SafeDir(Folder() + "/" + name); }

// The error_code overload keeps a file that has vanished from throwing; its size is then empty
// text.
std::string SizeText(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  return ec ? std::string() : std::to_string(size);
}

bool InDecryptQueue(const std::string& path) {
  const auto& s = St();
  // DecryptQueueCount bounds the part of the queue in use, and the size test guards against a
  // count larger than the vector.
  for (int i = 0; i < s.DecryptQueueCount && i < static_cast<int>(s.DecryptQueue.size()); ++i)
    if (Upper(s.DecryptQueue[static_cast<std::size_t>(i)]) == Upper(path)) return true;
  return false;
}

// The tag line and the field lines of a registry record; its passphrase lines are left out.
std::string RecordWithoutPassphrases(const std::string& record) {
  std::string shown;
  std::size_t start = 0;
  bool first = true;
  while (start < record.size()) {
    std::size_t end = record.find('\n', start);
    if (end == std::string::npos) end = record.size();
    std::string line = record.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The first line is kept whatever it holds. A later line is kept only if it is indented and
    // has a colon, so "\tKey: x" stays while "\tabc" and "Key: x" are dropped.
    const bool field =
        !line.empty() && (line[0] == '\t' || line[0] == ' ') && line.find(':') != std::string::npos;
    if (first || field) shown += line + "\r\n";
    first = false;
    // Steps over the line break; after a last line without one this lands past the end and stops
    // the loop.
    start = end + 1;
  }
  return shown;
}

}  // namespace

std::size_t MessageDisplay::HeadersCell(int t) {
  return t == tab::Original ? PD::ViewerOriginalHeaders : PD::ViewerDecryptedHeaders;
}
std::size_t MessageDisplay::RawCell(int t) {
  return t == tab::Original ? PD::ViewerOriginalRaw : PD::ViewerDecryptedRaw;
}
std::size_t MessageDisplay::ReplyCell(int t) {
  return t == tab::Original ? PD::ViewerOriginalReplyMode : PD::ViewerDecryptedReplyMode;
}

void MessageDisplay::ShowListItem(int position) {
  // Nothing is selected at first, so a row whose file is not shown by itself becomes the shown
  // item without being selected.
  viewer_.lstMail.SelectOnly(0);
  if (position < 1 || position > viewer_.lstMail.Count()) {
    viewer_.ShownItemIndex = 0;
    ClearPane();
    return;
  }
  const auto& row = viewer_.lstMail.Row(position);
  const std::string ext = Ext(viewer_.MailIndex.at(static_cast<std::size_t>(row.slot)).FileName);
  viewer_.ShownItemIndex = position;
  if (ext == "ML0" || ext == "ML1" || ext == "TXT") {
    viewer_.lstMail.SelectOnly(position);
    ShowingStep(ext);
  } else {
    ClearPane();  // such files are shown only when the user picks them
  }
  viewer_.lstMail.Changed();
}

void MessageDisplay::ShowingStep(const std::string& ext) {
  const int remembered = selectedTab;
  // The strip moves to the tab that fits the file. The text page is rendered first even when Info
  // or Attachments was open, because Render works out tabCount for the new message.
  SuppressEvents = true;
  selectedTab = ext == "ML1" ? tab::Decrypted : tab::Original;
  SuppressEvents = false;
  // A value that is neither empty nor "Text", so ShowTextTab goes past its early return and
  // renders the row.
  pane.tag = "loading";
  TabClick();
  // Goes back to the tab the user was on if it still exists: coming from Attachments (4) to a
  // message without any, tabCount is 3 and the text tab stays.
  if ((remembered == tab::Info || remembered == tab::Attachments) && tabCount >= remembered) {
    selectedTab = remembered;
    TabClick();
  }
}

void MessageDisplay::SelectTab(int position) {
  // Position 4 is refused unless the shown message has attachments, because tabCount is 3
  // otherwise.
  if (position < 1 || position > tabCount) return;
  selectedTab = position;
  TabClick();
}

void MessageDisplay::TabClick() {
  if (SuppressEvents) return;
  if (selectedTab == tab::Info) return ShowInfoTab();
  if (selectedTab == tab::Attachments) {
    pane.textPageVisible = false;
    decryptNowVisible = false;
    attachPageVisible = true;
    attachSelected = pane.Attachments.empty() ? -1 : 0;
    return;
  }
  ShowTextTab();
}

void MessageDisplay::ShowTextTab() {
  const int t = selectedTab;
  attachPageVisible = false;
  // Nothing is rendered in these two states. An empty tag hides both the page and "Decrypt Now";
  // the tag "Text" shows the page on the Original tab and "Decrypt Now" on the Decrypted one.
  if (pane.tag.empty() || pane.tag == "Text") {
    pane.textPageVisible = !pane.tag.empty() && t == tab::Original;
    decryptNowVisible = !pane.tag.empty() && t == tab::Decrypted;
    return;
  }
  auto& pd = St().PData;
  SuppressEvents = true;
  chkHeaders = pd[HeadersCell(t)] == "1";
  chkRaw = pd[RawCell(t)] == "1";
  SuppressEvents = false;
  // Applies the switches just loaded and writes them back to the cells. It has to be box 0: box 1
  // ends in TabClick, which would come back here without end.
  HeadersRawClick(0);
  if (viewer_.ShownItemIndex == 0) {
    // With no row shown, an empty tag makes later tab clicks take the early return above.
    pane.tag.clear();
    pane.textPageVisible = false;
    decryptNowVisible = false;
    return;
  }
  const auto& row = viewer_.lstMail.Row(viewer_.ShownItemIndex);
  const std::string key = Upper(row.key), ext = Ext(key), stem = Stem(key);
  const MailIndexEntry& entry = viewer_.MailIndex.at(static_cast<std::size_t>(row.slot));
  std::string file;
  if (ext == "ML0" || ext == "ML1") {
    // The row stands for both files of a message. For a row "A.ML1" the Original tab looks for
    // "A.ML0" and the Decrypted tab for "A.ML1"; an empty result hides the page.
    file = Found(stem + (t == tab::Original ? ".ML0" : ".ML1"));
    pane.textPageVisible = !file.empty();
    std::string& reply = pd[ReplyCell(t)];
    // Anything but "False", including a cell that was never set, becomes "True", so the label and
    // the cell agree.
    reply = reply == "False" ? "False" : "True";
    replyLabel = reply == "False" ? "Followup via:" : "Reply via:";
    switchesVisible = true;
    decryptNowVisible = false;
    // Decrypting is offered only while there is no ".ML1", the ".ML0" exists and it is not already
    // waiting in the queue.
    if (t == tab::Decrypted && !pane.textPageVisible) {
      const std::string ml0 = Found(stem + ".ML0");
      decryptNowVisible = !ml0.empty() && !InDecryptQueue(Folder() + "/" + ml0);
    }
    if (pane.textPageVisible) {
      Render(file, row.slot);
      // Read after Render, which is handed the pane: the reply controls and the open-book state
      // exclude each other.
      replyVisible = !pane.openBookVisible;
    }
    return;
  }
  // Other files have no decrypted counterpart to look up, so this tab has no text, and "Decrypt
  // Now" depends on the entry's kind alone.
  if (t == tab::Decrypted) {
    pane.textPageVisible = false;
    decryptNowVisible = entry.Kind == kind::TextFile;
    return;
  }
  pane.textPageVisible = true;
  replyVisible = false;
  pane.openBookVisible = false;
  switchesVisible = false;
  Render(entry.FileName, row.slot);
  // Cleared again because Render is handed the pane and this state must stay off for such files.
  pane.openBookVisible = false;
}

void MessageDisplay::Render(const std::string& file, int slot) {
  RenderMessage(viewer_, pane, file, slot, selectedTab == tab::Original ? 1 : 2);
  // The fourth tab exists only with attachments, so the count is taken after the pane has been
  // filled.
  tabCount = pane.Attachments.empty() ? 3 : 4;
}

void MessageDisplay::ShowInfoTab() {
  pane.textPageVisible = viewer_.ShownItemIndex != 0;
  attachPageVisible = false;
  decryptNowVisible = false;
  replyVisible = false;
  pane.openBookVisible = false;
  switchesVisible = false;
  // The flags above are set first, so with no row shown the pages and controls are hidden before
  // leaving.
  if (viewer_.ShownItemIndex == 0) return;
  pane.text = InfoText();
  pane.readOnly = false;
  SuppressEvents = true;
  paneFocus = true;
  SuppressEvents = false;
}

// Needs a shown row. Besides building the text it sets infoSelStart and infoSelLength, and for a
// message with a reply tag it takes and releases the nym registry lock.
std::string MessageDisplay::InfoText() {
  const auto& row = viewer_.lstMail.Row(viewer_.ShownItemIndex);
  const MailIndexEntry& entry = viewer_.MailIndex.at(static_cast<std::size_t>(row.slot));
  const std::string folder = Folder(), ext = Ext(entry.FileName), stem = Stem(entry.FileName);
  std::string text;
  if (ext != "ML0" && ext != "ML1") {
    const std::string path = folder + "/" + entry.FileName;
    text = Lang(LangId::File) + ":  ";
    // The length before the path is appended is the path's 0-based start: after "File:  " it is 7.
    infoSelStart = text.size();
    infoSelLength = path.size();
    text += path;
    if (!SafeDir(path).empty()) text += "    (" + SizeText(path) + " bytes)";
    return text + "\r\n";
  }
  text = Lang(LangId::MessageFiles) + "\r\n\r\n";
  for (int i = 0; i < 2; ++i) {
    text += Lang(i == 0 ? LangId::Original : LangId::DecryptedFile) + ":  ";
    const std::string found = Found(stem + ".ML" + std::to_string(i));
    const std::string path =
        folder + "/" + (found.empty() ? stem + ".ML" + std::to_string(i) : found);
    // Of the two files, the selection goes to the path of the one the index entry names.
    if (ext == "ML" + std::to_string(i)) {
      infoSelStart = text.size();
      infoSelLength = path.size();
    }
    text += found.empty() ? "[ " + Lang(LangId::NoneFound) + " ]"
                          : path + "    (" + SizeText(path) + " bytes)";
    text += "\r\n";
  }
  if (entry.Kind == kind::SentArchive) {
    const std::string book = Found(stem + ".BK");
    if (!book.empty()) text += Lang(LangId::MessageBookLabel) + ":  " + folder + "/" + book;
    if (!ListMatching(folder, stem + "._*").empty()) text += "   (With Replay)";
    text += "\r\n";
  }
  // The layer counts and the reply block appear only if the pane holds a reply tag, so the message
  // must have been rendered before this runs.
  if (!pane.ReplyTag.empty()) {
    text += "\r\n" + Lang(LangId::ConventionalLayersRemoved) + ": " + pane.ConventionalLayerCount;
    text +=
        "\r\n" + Lang(LangId::PublicKeyLayersRemoved) + ": " + pane.PublicKeyLayerCount + " " +
        (SafeVal(pane.PublicKeyLayerCount) > 1 ? " [" + Lang(LangId::SeveralPublicKeyLayers) + "]"
                                               : "") +
        "\r\n";
    text += "\r\n" + Lang(LangId::ReplyBlockInfo) + ":  " + pane.ReplyTag + "\r\n";
    std::string blockValue, record;
    // These stay at -1 when the lookup finds nothing, and r below tells the two cases apart.
    int r = -1, c = -1;
    long start = -1;
    // The flag is up only during the wait for the lock, not during the lookup that follows.
    waitingForRegistry = true;
    LockNymRegistry();
    waitingForRegistry = false;
    FindReplyBlock(pane.ReplyTag, blockValue, r, c, true, record, start);
    if (r >= 0)
      text += "\tTag:     " + RecordWithoutPassphrases(record);
    else
      text += "[ " + Lang(LangId::NotInRegistry) + " ]\r\n";
    St().nym.NymRegistryLock = false;
  }
  return text;
}

void MessageDisplay::HeadersRawClick(int box) {
  // The two switches belong to the text tabs; on Info and Attachments there are no cells of their
  // own to write.
  if (SuppressEvents || selectedTab > tab::Decrypted) return;
  SuppressEvents = true;
  const int t = selectedTab == tab::Original ? 0 : 1;
  if (box == 0) RewriteHeaders();
  // Raw forces full headers and remembers the earlier choice for this tab. With Headers off,
  // switching Raw on stores "0" and checks Headers; switching Raw off reads "0" and unchecks it
  // again.
  if (box == 1) {
    if (chkRaw) {
      headersMemory_[static_cast<std::size_t>(t)] = chkHeaders ? "1" : "0";
      chkHeaders = true;
    } else {
      chkHeaders = headersMemory_[static_cast<std::size_t>(t)] == "1";
    }
  }
  // Must be lowered before the TabClick below, which returns at once while it is set.
  SuppressEvents = false;
  headersEnabled = !chkRaw;
  // The cells are written before TabClick because ShowTextTab reloads both switches from them.
  St().PData[HeadersCell(selectedTab)] = chkHeaders ? "1" : "0";
  St().PData[RawCell(selectedTab)] = chkRaw ? "1" : "0";
  if (box == 1) TabClick();
}

void MessageDisplay::RewriteHeaders() {
  const std::string& header = chkHeaders ? pane.FullHeaderText : pane.ShortHeaderText;
  // BodyStart is 1-based, and 0 makes the whole text the body.
  const std::size_t from = pane.BodyStart > 0 ? pane.BodyStart - 1 : 0;
  const std::string body = from <= pane.text.size() ? pane.text.substr(from) : std::string();
  pane.text = header + "\r\n" + body;
  // For a header of 100 characters the line break takes positions 101 and 102, so the body starts
  // at 103, counted from 1.
  pane.BodyStart = header.size() + 3;
}

void MessageDisplay::ReplyLabelClick() {
  std::string& cell = St().PData[ReplyCell(selectedTab)];
  const bool toReply = cell != "True";
  cell = toReply ? "True" : "False";
  replyLabel = toReply ? "Reply via:" : "Followup via:";
}

bool MessageDisplay::Navigate(int direction) {
  const int count = viewer_.lstMail.Count();
  int target = viewer_.ShownItemIndex + direction;
  // Clamping turns a step past either end into the row already shown: at row 5 of 5, next gives 6,
  // then 5, and returns false. In an empty list the target goes from 1 to 0.
  if (target < 1) target = 1;
  if (target > count) target = count;
  if (target == 0 || target == viewer_.ShownItemIndex) return false;
  viewer_.ShownItemIndex = target;
  viewer_.lstMail.SelectOnly(target);
  viewer_.lstMail.Changed();
  ShowingStep(Ext(viewer_.lstMail.Row(target).key));
  return true;
}

void MessageDisplay::ListMouseUp(int position, bool leftButton) {
  auto& s = St();
  // Releasing either button acknowledges new messages, even outside the rows. The status text is
  // cleared only if it is the new-message notice, so other text survives.
  if (s.NewMessageCount != 0) {
    s.NewMessageCount = 0;
    if (s.StatusText.find(Lang(LangId::NewMessages)) != std::string::npos) s.StatusText.clear();
    SetStatus(s.StatusText, s.StatusText2);
  }
  if (!leftButton || position < 1 || position > viewer_.lstMail.Count()) return;
  ShowRow(position);
}

void MessageDisplay::ListKeyUp(int position) {
  // Keys that leave the current row unchanged do not render it again; a mouse click does.
  if (position < 1 || position > viewer_.lstMail.Count() || position == viewer_.ShownItemIndex)
    return;
  ShowRow(position);
}

void MessageDisplay::ShowRow(int position) {
  viewer_.ShownItemIndex = position;
  const auto& row = viewer_.lstMail.Row(position);
  const std::string key = Upper(row.key);
  const bool matches =
      key == Upper(viewer_.MailIndex.at(static_cast<std::size_t>(row.slot)).FileName);
  if (Found(key).empty() || !matches) {
    MsgBox(Lang(LangId::MessageFileGone), mb::OKOnly, "");
    // A key that differs from its index entry means rows and table are out of step, which needs a
    // full reload; a file that is merely gone needs only the partial one.
    viewer_.LoadMessageList(!matches);
    return;
  }
  ShowingStep(Ext(key));
}

void MessageDisplay::ClearPane() {
  pane.Clear();
  attachPageVisible = false;
  // Back to three tabs with Original selected, so Attachments cannot stay selected for a pane that
  // is now empty.
  tabCount = 3;
  SuppressEvents = true;
  selectedTab = tab::Original;
  SuppressEvents = false;
}

}  // namespace zvl
