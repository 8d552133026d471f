#pragma once
// The shell of the nym book window as a model without widgets: its slot, the command inbox,
// the save prompt, the File menu, closing and the stored placement. It holds the editor (the
// book and every control's value) and shows the book through NymBookView; frmNBook shows the
// model and forwards the user's commands.
#include <memory>
#include <string>

#include "core/window_commands.h"
#include "core/window_placement.h"
#include "nym/config_message.h"
#include "nym/nym_book_file.h"
#include "nym/nym_editor.h"
#include "nym/nym_lists.h"

namespace zvl {

class TimerBackend;

using NymPlacement = WindowPlacement;
NymPlacement ReadNymPlacement();
void StoreNymPlacement(const NymPlacement& p);

// What the window does for the model.
class NymWindowHost {
 public:
  virtual ~NymWindowHost() = default;
  virtual void SetBusy(bool busy) = 0;
  virtual void RefreshExplorer() = 0;
  virtual void CloseWindow() = 0;  // File menu Close: the window runs its own closing
  virtual void Refresh() = 0;      // show the model again
  // The text fonts from the book settings (ReloadLists "Fonts"); failures are skipped.
  virtual void ApplyFonts() {}
};

class NymWindowModel : public NymBookView, public NymEditorHost {
 public:
  // `tagSlot`: the slot OpenDocument gave the window (its Tag).
  NymWindowModel(TimerBackend* timers, int tagSlot);
  ~NymWindowModel() override;

  NymEditor editor;
  NymLists lists;
  NymWindowHost* host = nullptr;
  int WindowSlot = -1;
  int tagSlot;
  std::string caption = "Nym Book";
  std::string lblLastDate;
  std::vector<std::string> cboMaxDateList;
  int chkPreview = 0;
  // Set when the window is closed while its configuration message is built: the build stops
  // at its next step.
  bool buildStopRequested = false;
  ConfigMessageFields config;  // the Create button and the configuration message's build
  DocumentInbox inbox;
  Timer clipboardClear;  // empties the clipboard of copied passphrases after a minute
  std::string secretOnClipboard;

  // The window's Load (after placement): the Max-Date list, lists, block 1 and the tabs.
  void Load();
  // The first activation: takes the slot and loads its book; false when the book cannot be
  // read (the slot is freed and the window must unload).
  bool FirstActivate();
  std::string Path() const;

  // The command letters of one inbox tick.
  void HandleCommand(const std::string& letters);
  // ReloadLists of one kind ("" every list). The lists come with the settings messages.
  void ReloadLists(const std::string& kind);
  // Yes saves (asking again while the save fails), No goes on, Cancel: false.
  bool SavePrompt();

  // --- File menu ---
  void BeforeFileCommand();
  void FileOpen();
  void FileReOpen();
  bool FileSave();
  void FileSaveAs();
  void FileSaveAndClose();

  // --- closing ---
  // The query before closing: false keeps the window (UnloadCancelled is set).
  bool QueryClose();
  // Frees the slot and stores the placement.
  void Unload(const NymPlacement& placement);

  // --- Remailers menu ---
  void RefreshStats();
  void ViewStats();
  void GetCpunkKeys();
  // The remailers an AUTO hop of the shown block could take, offered for the clipboard.
  void ShowAuto();

  // The help anchor of the selected top tab.
  std::string HelpAnchor() const;

  // NymBookView
  void SetBusy(bool busy) override;
  void SetStatus(const std::string& text) override;
  NymBookControls ReadControls() override;
  void ShowTexts(const std::string& notes, const std::string& log) override;
  void ShowBook(const NymBook& book, const NymBookFill& fill) override;
  void RefreshExplorer() override;

  // NymEditorHost
  void PumpEvents() override;
  void SetSecretClipboard(const std::string& text) override;

 private:
  void LoadPath(const std::string& path);
};

}  // namespace zvl
