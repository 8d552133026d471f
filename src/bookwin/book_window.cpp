/*
 * Holds the logic of one message book window, from the slot it is given to the close that frees
 * it. Load sets the window up while the slot is lent only for the first refresh, FirstActivate
 * takes the slot and reads the book, and QueryUnload must agree before Unload lets go. In between,
 * command letters arrive through the inbox and HandleCommand turns them into refreshes, a new
 * book, a loaded book or a quoted message. The inbox's tag strings carry the data for those
 * commands and are emptied as they are read. The paths, the busy flags and the table of open
 * inboxes live in the shared state under the slot number.
 */
#include "bookwin/book_window.h"

#include <cmath>

#include "book/book_commands.h"
#include "book/book_file.h"
#include "bookwin/chain_editor.h"
#include "core/language.h"
#include "core/main_window_log.h"
#include "core/message_box.h"
#include "core/pdata_cells.h"
#include "core/state.h"
#include "core/util_file.h"
#include "core/util_text.h"
#include "platform/ui.h"

namespace zvl {

namespace {

constexpr int kBookKind = 0;

bool ValidSlot(int slot) { return slot >= 0 && slot < 10; }

// Indexes without a check, so callers must have a slot of 0 to 9; Unload tests ValidSlot before it
// gets here.
std::int16_t& Busy(int slot) {
  return St().DocumentBusy[kBookKind][static_cast<std::size_t>(slot)];
}

// Characters of a UTF-8 text.
long TextChars(const std::string& text) {
  // Continuation bytes (10xxxxxx) are skipped, so "aé", which is the bytes 61 C3 A9, counts as 2.
  long n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

namespace {
constexpr PlacementCells kBookPlaceCells{PD::BookLeft, PD::BookTop, PD::BookWidth, PD::BookHeight,
                                         PD::BookWindowState};
}  // namespace

BookPlacement ReadBookPlacement() { return ReadWindowPlacement(kBookPlaceCells); }

void StoreBookPlacement(const BookPlacement& p) { StoreWindowPlacement(kBookPlaceCells, p); }

BookWindowModel::BookWindowModel(TimerBackend* timers, int slot)
    : doc(std::make_shared<BookDocument>()), inbox(timers, kBookKind, slot), tagSlot(slot) {
  doc->listener = this;
  inbox.OnCommand = [this](const std::string& letters) {
    if (BookSlot() == -1) {
      // Letters sent before the first activation wait for it.
      inbox.tmrReload.Tag = letters + inbox.tmrReload.Tag;
      // The timer runs again so that the postponed letters are tried at a later tick; this repeats
      // until FirstActivate has assigned the slot.
      inbox.tmrReload.SetEnabled(true);
      return;
    }
    HandleCommand(letters);
    // What a command put into the book shows at once, not only at the window's next event
    // (a reply quoted into an open window filled the book but left its fields empty).
    if (host) host->ShowModel();
  };
  if (ValidSlot(slot)) St().BookWindows[static_cast<std::size_t>(slot)] = &inbox;
}

// After Unload the document is already released. If Unload did not run, a document still held
// elsewhere must not call back into a dead listener, and the table entry is cleared only while it
// points to this window's own inbox.
BookWindowModel::~BookWindowModel() {
  if (doc) doc->listener = nullptr;
  if (ValidSlot(tagSlot) && St().BookWindows[static_cast<std::size_t>(tagSlot)] == &inbox)
    St().BookWindows[static_cast<std::size_t>(tagSlot)] = nullptr;
}

void BookWindowModel::Load() {
  if (host) host->SetBusy(true);
  // The first refresh runs on the slot the window was given; then the slot waits for the
  // first activation.
  doc->slot = tagSlot;
  Refresh("");
  doc->slot = -1;
  doc->ApplyChainType();
  if (!QueueViaAvailable)
    MsgBox(Lang(LangId::NoSendProfileEnabled), mb::OKOnly | mb::Information, "");
  if (host) host->SetBusy(false);
}

// Once the slot is assigned, a further call returns true without reading the book again.
bool BookWindowModel::FirstActivate() {
  if (doc->slot != -1 || !ValidSlot(tagSlot)) return doc->slot != -1;
  doc->slot = tagSlot;
  const std::string path = St().BookPaths[static_cast<std::size_t>(tagSlot)];
  if (OpenBook(*doc, path)) return true;
  // Only the path is dropped here. The document keeps its slot number, so the Unload that follows
  // still clears that slot's busy flag.
  St().BookPaths[static_cast<std::size_t>(tagSlot)].clear();
  return false;
}

bool BookWindowModel::QueryUnload() {
  if (!doc || doc->slot == -1) return true;
  // The open directive editor is committed before the save question, so that its text belongs to
  // the book that is saved. With the editor closed this does nothing.
  CmdRemEditClick(*this, 0);
  if (!SavePrompt(*doc)) {
    St().UnloadCancelled = 1;
    return false;
  }
  auto& busy = Busy(doc->slot);
  if (busy == 0) return true;
  if (MsgBox(Lang(LangId::WindowStillBusyCloseAnyway),
             mb::YesNo | mb::Exclamation | mb::DefaultButton2,
             Lang(LangId::WorkInProgressTitle)) != mb::Yes) {
    St().UnloadCancelled = 1;
    return false;
  }
  // Yes gives the running job up: its busy flag, the wait for it and its tag are all cleared, so
  // that nothing keeps treating the slot as working.
  busy = 0;
  St().mainLog->StopDosWait();
  St().DosJobTag.clear();
  return true;
}

// The slot number has to be read before the document is released, since the path and the busy flag
// are found through it. The timer stops first, so no further tick starts a command on a closing
// window.
void BookWindowModel::Unload(const BookPlacement& placement) {
  inbox.tmrReload.SetEnabled(false);
  if (ValidSlot(tagSlot) && St().BookWindows[static_cast<std::size_t>(tagSlot)] == &inbox)
    St().BookWindows[static_cast<std::size_t>(tagSlot)] = nullptr;
  if (doc) {
    const int slot = doc->slot;
    if (ValidSlot(slot)) {
      St().BookPaths[static_cast<std::size_t>(slot)].clear();
      Busy(slot) = 0;
    }
    // A queueing run that still holds the record sees the window gone and leaves; it keeps
    // the slot number for its own clean-up.
    doc->closed = true;
    doc->listener = nullptr;
    if (doc.use_count() == 1) doc->slot = -1;
    doc.reset();
  }
  StoreBookPlacement(placement);
}

void BookWindowModel::Refresh(const std::string& section) {
  if (doc) doc->RefreshBookLists(section);
}

void BookWindowModel::CloseWindow() {
  if (host) host->CloseWindow();
}

// Acts on which letters are present, not on their order. X refreshes everything and skips the
// section letters and C, so "XC" does not close the window. N ends the run, and a failed L keeps Y
// from quoting into the wrong book: "LY" quotes only after CommandLoad returned true.
void BookWindowModel::HandleCommand(const std::string& letters) {
  if (letters.empty() || !doc) return;
  auto has = [&](char c) { return letters.find(c) != std::string::npos; };
  if (doc->fraRemEditVisible) CmdRemEditClick(*this, 0);
  if (has('X')) {
    Refresh("");
  } else {
    if (has('C')) return CloseWindow();
    static const std::pair<char, const char*> kSections[] = {
        {'H', "HeaderChoice"}, {'A', "Addresses"}, {'R', "Remailers"}, {'K', "Keys"},
        {'P', "Profiles"},     {'M', "Nyms"},      {'F', "Fonts"}};
    for (const auto& [letter, section] : kSections)
      if (has(letter) && doc) Refresh(section);
  }
  if (!doc) return;
  if (has('N')) return CommandNew();
  if (has('L') && !CommandLoad()) return;
  if (has('Y') && doc) CommandReply();
}

// Takes its five values by swapping them out of the inbox, so a later command can't pick up old
// ones, even when this one stops early.
void BookWindowModel::CommandNew() {
  std::string textFile, signKey, recipient, startBook, nymBook;
  textFile.swap(inbox.txtSubjectTag);
  signKey.swap(inbox.cboNCTag);
  recipient.swap(inbox.cboToTag[1]);
  startBook.swap(inbox.cboNymTag);
  nymBook.swap(inbox.cboToTag[2]);
  // The save question is the last condition and is asked only when the values are complete. On
  // each way out the text file is deleted.
  if (SafeDir(textFile).empty() || recipient.empty() || signKey.empty() || textFile.empty() ||
      !SavePrompt(*doc)) {
    DeleteFiles(textFile);
    return;
  }
  BookDocument& d = *doc;
  if (!SafeDir(startBook).empty())
    OpenBook(d, startBook);
  else
    ClearBook(d);
  const std::string bookPath = SplitPath(nymBook, 0) + SplitPath(nymBook, 2) + ".BK";
  // The slot gets a .BK path built from nymBook, not startBook, which only supplies the contents.
  St().BookPaths[static_cast<std::size_t>(d.slot)] = bookPath;
  d.lblStat = startBook + " " + Lang(LangId::OpenedAs) + " " + SplitPath(bookPath, 1);
  d.RefreshBookState();
  d.ActiveText().clear();
  d.cboNym.clear();
  d.cboTo[0] = recipient;
  d.selStart = d.selLength = 0;
  std::string error;
  LoadTextFile(d, textFile, error);
  DeleteFiles(textFile);
  d.cboEncrypt[0] = recipient;
  d.cboEncrypt[1] = signKey;
  d.BKData[2].clear();
  d.mnuWrapOpt = false;
  d.selStart = d.selLength = 0;
  if (host) host->Focus();
  Refresh("Profiles");
  d.nymConfigMark = true;
}

bool BookWindowModel::CommandLoad() {
  std::string path;
  path.swap(inbox.cboNymTag);
  if (path.empty() || SafeDir(path).empty()) return false;
  if (!SavePrompt(*doc)) return false;
  OpenBook(*doc, path);
  if (host) host->Focus();
  Refresh("Profiles");
  return true;
}

// Mode "0" becomes 2 (reply) and "1" becomes 3 (follow-up); sign and fraction are dropped, so
// "-1.5" also gives 3. Other modes leave without touching the file.
void BookWindowModel::CommandReply() {
  std::string file, modeText;
  file.swap(inbox.txtSubjectTag);
  modeText.swap(inbox.cboNCTag);
  const double mode = std::floor(std::fabs(SafeVal(modeText)));
  if ((mode != 0 && mode != 1) || file.empty()) return;
  BookDocument& d = *doc;
  St().bookwin.textCommands->QuoteMessage(d, file, static_cast<int>(mode) + 2);
  d.selStart = d.selLength = 0;
  // The quoted text alone does not count as a change to the book.
  d.dirty = false;
  if (host) host->Focus();
  // Only a file with the extension tmj is deleted, and only after it has been quoted.
  if (Lower(SplitPath(file, 3)) == "tmj") DeleteFiles(file);
}

void BookWindowModel::LblStatClick() {
  if (!doc) return;
  const std::string& line = St().RemStats[static_cast<std::size_t>(doc->chainType)][0];
  const std::size_t colon = line.find(':');
  // Takes what follows the first colon of the statistics line, or the whole line when it has none.
  const std::string date = colon == std::string::npos ? line : line.substr(colon + 1);
  doc->lblStat = Lang(LangId::TextSize) + ":" + SignPosition(TextChars(doc->ActiveText())) + "   " +
                 Lang(LangId::StatsDate) + ":" + date;
}

}  // namespace zvl
