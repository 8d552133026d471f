#pragma once
// The message text side of frmBook: the Edit menu, the text items of the Message, Tools and
// Options menus, the text pop-up menu, and the events of the two message boxes (caret and
// selection kept in the document, mouse, double click, keys). The commands themselves are
// text_tools.h and reply_quote.h on the window's document.
#include <QObject>

#include "bookwin/header_fields.h"
#include "bookwin/text_tools.h"

class QMenu;
class QWidget;

namespace zvl {

class frmBook;

class BookTextTools : public QObject, public TextEditHost {
 public:
  explicit BookTextTools(frmBook* window);

  void AddEditMenu(QMenu* edit);
  void AddMessageItems(QMenu* message);
  void AddToolsItems(QMenu* tools);
  void AddOptionsItems(QMenu* options);
  // Shows the document's message text, caret and selection in the box in use.
  void ShowText();
  // A Ctrl key command of the window (QtBookTextCommands::TextKey).
  void TextKey(char letter);

  // TextEditHost
  void SendEditKey(char key) override;
  void Beep() override;

  // The caret and selection at the last mouse press other than the right button.
  HeldSelection held;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  template <typename F>
  void Run(F command);
  QWidget* ActiveBox() const;
  void ReadSelection();
  void ApplySelection();
  bool EdgeKey(int key) const;
  void BuildPopup();
  void KeepWithinLimit();

  frmBook* w_;
  TextToolState state_;
  QMenu* mnuText_ = nullptr;
  bool showing_ = false;
  // The plain box's last change (widget positions), and the guard while it is cut back.
  int changedAt_ = 0, changedAdded_ = 0;
  bool cutting_ = false;
};

// The text commands as the program runs them: the Ctrl keys on the document's window (which
// keeps its own search text), without one as PlainBookTextCommands would.
class QtBookTextCommands final : public BookTextCommands {
 public:
  void QuoteMessage(BookDocument& doc, const std::string& path, int mode) override;
  void TextKey(BookDocument& doc, char letter) override;
};

// Makes St().bookwin.textCommands the program's QtBookTextCommands.
void InstallBookTextWindows();

}  // namespace zvl
