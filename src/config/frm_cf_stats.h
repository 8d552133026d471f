#pragma once
#include <array>
#include <functional>

#include "config/qt_config_dialog.h"
#include "config/stats_settings.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;

namespace zvl {

// The statistics settings dialog: automatic refresh, cache, proxies and page colours on
// "Options", the Cypherpunk and Mixmaster address lists, and the browser's bookmarks. OK
// commits the bookmark being edited, stores section 3 of Cnf and Bookmarks and runs the check
// for "Stats"; a failed check keeps the dialog open as the user left it.
class frmCfStats : public ConfigDialog {
  Q_OBJECT
 public:
  explicit frmCfStats(QWidget* parent = nullptr);

  StatsSettings Values() const;
  // The Click of cmdColor(i): 0..2 ask the colour dialog, 3 restores the defaults.
  void ColorClicked(int index);
  // The Click of cmdBooksmarks(i): 0 New, 1 Delete, 2 Up, 3 Down.
  void BookmarkClicked(int index);

  // The colour dialog: starts from a stored colour number and changes it on a choice; false
  // when cancelled. Tests replace it.
  std::function<bool(long& colour)> ColourDialog;

  std::array<QCheckBox*, 3> chkStats{};
  std::array<QLineEdit*, 2> txtStats{};      // txtStats(0) hours, (1) cache folder
  std::array<QPlainTextEdit*, 5> txtUrls{};  // txtStats(2..6)
  std::array<QComboBox*, 3> cboStats{};      // cboStats(0) files to cache, (3), (4) proxies
  std::array<QPushButton*, 4> cmdColor{};
  std::array<std::string, 3> colourTags;  // the Tags of cmdColor(0..2)
  QListWidget* lstBookmarks = nullptr;
  QLineEdit* txtTitle = nullptr;
  QLineEdit* txtURL = nullptr;
  std::array<QPushButton*, 4> cmdBooksmarks{};
  BookmarkEditor bookmarks;

  bool OkFirstStep() override;
  bool ApplyControls() override;

 private:
  void BuildOptions(QWidget* page);
  void BuildLists(QWidget* page, int first, int count);
  void BuildBookmarks(QWidget* page);
  void Load();
  void ShowColours();
  // The editor's state into the list and the boxes, and the boxes' texts into the editor.
  void ShowBookmarks();
  void TakeBoxes();
};

}  // namespace zvl
