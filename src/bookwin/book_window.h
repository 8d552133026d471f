#pragma once
// The message book window as a model without widgets: its slot, the command inbox, the lists,
// the save and queueing questions, closing and the stored placement. The book itself (cells,
// chain, texts and every control's value) is the BookDocument, held by shared ownership so a
// queueing run keeps it after the window has gone. frmBook shows the model and forwards the
// user's commands to it and to the chain editor (chain_editor.h).
#include <array>
#include <memory>
#include <string>

#include "book/book_document.h"
#include "bookwin/book_lists.h"
#include "core/window_commands.h"
#include "core/window_placement.h"

namespace zvl {

class TimerBackend;

using BookPlacement = WindowPlacement;
BookPlacement ReadBookPlacement();
void StoreBookPlacement(const BookPlacement& p);

// What the window does for the model.
class BookWindowHost {
 public:
  virtual ~BookWindowHost() = default;
  // Close the window as the user would (its close runs QueryUnload and Unload).
  virtual void CloseWindow() = 0;
  // Show the model again (lists, texts, states).
  virtual void ShowModel() = 0;
  // Bring the window forward and give it the focus.
  virtual void Focus() {}
  virtual void SetBusy(bool /*busy*/) {}
};

class BookWindowModel : public BookDocumentListener {
 public:
  // `tagSlot`: the slot the opener gave the window (its Tag).
  BookWindowModel(TimerBackend* timers, int tagSlot);
  ~BookWindowModel() override;
  BookWindowModel(const BookWindowModel&) = delete;
  BookWindowModel& operator=(const BookWindowModel&) = delete;

  std::shared_ptr<BookDocument> doc;
  BookWindowHost* host = nullptr;
  DocumentInbox inbox;  // tmrReload; inbox.cboNymTag is cboNym.Tag
  int tagSlot;
  BookLists lists;
  bool QueueViaAvailable = false;
  std::string ReplayDateText;
  // Set while the window itself writes the latency box: its change handling does nothing.
  bool IgnoreEditEvents = false;
  // The data tags of the inbox commands.
  std::string& txtSubjectTag = inbox.txtSubjectTag;
  std::string& cboNCTag = inbox.cboNCTag;
  std::array<std::string, 3> cboToTag;
  // The window is shown maximised / minimised (the Qt side keeps it current).
  int windowState = 0;

  int BookSlot() const { return doc ? doc->slot : -1; }

  // --- life cycle ---
  // First set-up after the placement: trailing list entries, every list, the notice when no
  // send profile is enabled. The slot stays unassigned until FirstActivate.
  void Load();
  // The first activation: takes the slot and reads the book (a template gets its book path).
  // False when the book cannot be read: the slot is freed and the window must unload.
  bool FirstActivate();
  // The query before any close: false keeps the window (UnloadCancelled is set).
  bool QueryUnload();
  // Frees the slot, stores the placement, tells a running queueing run the window is gone and
  // drops the window's hold on the document.
  void Unload(const BookPlacement& placement);

  // --- commands ---
  // The command letters of one inbox tick.
  void HandleCommand(const std::string& letters);
  // Refills the lists of one section ("" every section); nothing while the slot is unassigned.
  void Refresh(const std::string& section);
  void LblStatClick();

  // BookDocumentListener
  void RefreshBookLists(const std::string& section) override;
  void CloseWindow() override;

 private:
  void CommandNew();
  bool CommandLoad();
  void CommandReply();
};

}  // namespace zvl
