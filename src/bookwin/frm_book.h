#pragma once
// frmBook: the message book window. Thin Qt over BookWindowModel and its BookDocument: the
// widgets mirror the document (ShowModel) and forward the user's edits and clicks to the
// model, the chain editor and the book commands.
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <memory>
#include <string>

#include "bookwin/book_layout.h"
#include "bookwin/book_window.h"
#include "core/document_windows.h"
#include "platform/printer.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabBar;
class QTextEdit;

namespace zvl {

class ProgramWindows;
class BookTextTools;
struct MainWindowModel;

class frmBook : public QMainWindow, public BookWindowHost {
  Q_OBJECT

 public:
  // A window for `slot`; BookPaths(slot) names the book it reads at its first activation.
  explicit frmBook(int slot, QWidget* parent = nullptr);
  ~frmBook() override;

  BookWindowModel& model() { return *model_; }
  BookTextTools* textTools() const { return text_; }
  // Shows the window at its stored place and state.
  void ShowPlaced();

  // BookWindowHost
  void CloseWindow() override;
  void ShowModel() override;
  void Focus() override;
  void SetBusy(bool busy) override;

  // The widgets tests and the layout reach.
  QTabBar* tabBook = nullptr;
  QFrame* fraBook[2] = {};
  QComboBox* cboTo[3] = {};
  QComboBox *cboNC = nullptr, *cboNym = nullptr, *cboRemailer = nullptr, *cboLatent = nullptr;
  QLineEdit* txtSubject = nullptr;
  QListWidget* lstRemailers = nullptr;
  QTextEdit* rtbMessage = nullptr;
  QPlainTextEdit* txtMessage = nullptr;
  QLabel *lblStat = nullptr, *lblChains = nullptr, *lblAttach = nullptr, *lblNC = nullptr;
  QPushButton* chkQue[3] = {};
  QPushButton* chkEncrypt[2] = {};
  QGroupBox* fraRemEdit = nullptr;
  QAction* mnuOption[2] = {};

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildMenus();
  void BuildFileMenu(QMenu* file);
  void BuildMessageMenu(QMenu* message);
  void BuildRemailersMenu(QMenu* remailers);
  void BuildOptionsMenu(QMenu* options, QMenu* message);
  void BuildChainPopup();
  void BuildMessageTab();
  void BuildExtraTab();
  void BuildEditor();
  void BuildBottomRow();
  void Connect();
  void LayOut();
  void PlaceMessagePage(const BookLayout& l, int tab);
  void ShowMessagePage(int tab);
  void PlaceHopEditor(const BookLayout& l, long width);
  void PlaceExtraPage(const BookLayout& l);
  void Activated();
  void Queue(int index, int via, bool menu);
  void FillCombo(QComboBox* box, const std::vector<std::string>& items, const std::string& text);
  void ShowProfileMenus();
  void ShowChain();
  BookPlacement Placement() const;
  void AfterChain();
  // Header fields, pages and attachments (frm_book_fields.cpp).
  void BuildFieldMenus(QMenu* message, QMenu* options);
  void ConnectFields();
  void ShowFields();
  void ShowPicker(int i);
  void ShowHeaderFields(int i);
  void ShowAttachLabel();
  void AttachButton(int index);
  bool FieldsEvent(QObject* watched, QEvent* event);
  bool SelectAllIn(QWidget* box);
  bool InRemailerBox(const QObject* watched) const;

  std::unique_ptr<BookWindowModel> model_;
  BookTextTools* text_ = nullptr;      // the message text's menus and events
  std::shared_ptr<BookDocument> doc_;  // the document the widgets show; kept while a run lasts
  std::unique_ptr<Printer> printer_;   // Print Text's: the default printer, as the viewer's
  bool activated_ = false;
  bool filling_ = false;
  bool closed_ = false;
  bool selectAllHeld_ = false;  // Ctrl+A selected a box; its key has not come up yet
  int running_ = 0;             // queueing runs started from this window that have not returned
  QRect normalGeometry_;

  // Widgets without outside users.
  QWidget* central_ = nullptr;
  QPushButton* cmdTo[3] = {};
  QLabel *lblNym = nullptr, *lblSubject = nullptr, *lblAddRemailer = nullptr;
  QPlainTextEdit* txtHeaders[3] = {};
  QComboBox* cboHeaders[3] = {};
  QPushButton* cmdRemailer[3] = {};
  QLabel *lblEncrypt = nullptr, *lblSign = nullptr;
  QComboBox* cboEncrypt[2] = {};
  QPushButton* cmdStar[2] = {};
  QLabel *lblArchive = nullptr, *lblWork = nullptr, *lblWorkFolder = nullptr,
         *lblAttachments = nullptr;
  QLabel *lblBytes = nullptr, *lblHeaders = nullptr, *lblGarbage = nullptr;
  QComboBox *cboArcType = nullptr, *cboArchive = nullptr, *cboEncode = nullptr,
            *cboGarbage = nullptr;
  QLineEdit *txtArchive = nullptr, *txtWork = nullptr, *txtAttach = nullptr, *txtSplit = nullptr;
  QLineEdit* txtRemEdit = nullptr;
  QPlainTextEdit* txtCaps = nullptr;
  QPushButton *cmdBrowse[2] = {}, *cmdAttach[4] = {}, *cmdHeaderClear = nullptr,
              *cmdRemEdit[3] = {};
  QListWidget* lstAttach = nullptr;
  QCheckBox* chkSplit = nullptr;
  QMenu *mnuQueVia = nullptr, *mnuReplayVia = nullptr, *mnuChain = nullptr;
  QAction *mnuQue[16] = {}, *mnuReplay[16] = {}, *mnuQueDef = nullptr, *mnuReplayDef = nullptr;
  QAction *mnuRType = nullptr, *mnuRemixComp = nullptr, *mnuExpire = nullptr,
          *mnuEditDirectives = nullptr;
  QAction *mnuAttSubject = nullptr, *mnuTextEnc[2] = {};
};

// The message book windows (kind 0, frmBook) by slot: create, show and close a slot's window.
// Other kinds and queued messages are not theirs and are left alone. Making them installs the
// book text windows (InstallBookTextWindows).
class QtBookWindows : public DocumentWindows {
 public:
  QtBookWindows();

  void Show(int kind, int slot) override;
  void Create(int kind, int slot) override;
  void ViewQueued(const std::string&, const std::string&, const std::string&) override {}
  void Close(int kind, int slot) override;

 private:
  // The window open in a slot, or null for another kind of window or an empty slot.
  frmBook* Open(int kind, int slot) const;

  std::array<QPointer<frmBook>, 10> open_;
};

}  // namespace zvl
