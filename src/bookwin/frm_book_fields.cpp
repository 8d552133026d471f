// frmBook's header fields, page switch and attachments: the widgets' events go to the logic of
// header_fields.h and attachments.h, and the carets it computes come back through
// text_positions.h (the book counts CR LF positions, the widgets LF ones).
#include <QAction>
#include <QComboBox>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTextBlock>

#include "bookwin/attachments.h"
#include "bookwin/frm_book.h"
#include "bookwin/header_fields.h"
#include "bookwin/text_positions.h"
#include "core/qt_window_edge.h"
#include "core/util_text.h"

namespace zvl {

namespace {

int AsInt(std::size_t n) { return static_cast<int>(n); }

// Sets a line edit's caret and selection, given in byte offsets of `text`.
void PlaceCaret(QLineEdit* edit, const std::string& text, const TextCaret& caret) {
  // Both ends are converted on their own, not start plus length, because a CR LF inside the
  // selection counts two in the book but one in a widget. With "ab\r\ncd" selected whole, the
  // length is 6, while a text box covers only 5 positions.
  const int start = AsInt(WidgetPosition(text, caret.start));
  const int end = AsInt(WidgetPosition(text, caret.start + caret.length));
  if (end > start)
    edit->setSelection(start, end - start);
  else
    edit->setCursorPosition(start);
}

void PlaceCaret(QPlainTextEdit* box, const std::string& text, const TextCaret& caret) {
  QTextCursor c = box->textCursor();
  c.setPosition(AsInt(WidgetPosition(text, caret.start)));
  if (caret.length > 0)
    c.setPosition(AsInt(WidgetPosition(text, caret.start + caret.length)), QTextCursor::KeepAnchor);
  // textCursor() returned a copy, so the box's caret moves only when the copy is handed back here.
  box->setTextCursor(c);
}

// The reverse of PlaceCaret: the box's selection as an offset and length in the book's text.
// selectionStart() is the lower end whichever way the user dragged, so the start is not past the
// end.
TextCaret CaretOf(QPlainTextEdit* box, const std::string& text) {
  const QTextCursor c = box->textCursor();
  const std::size_t start = DocumentPosition(text, static_cast<std::size_t>(c.selectionStart()));
  return TextCaret{start,
                   DocumentPosition(text, static_cast<std::size_t>(c.selectionEnd())) - start};
}

}  // namespace

void frmBook::BuildFieldMenus(QMenu* message, QMenu* options) {
  message->addSeparator();
  const char* clear[2] = {"Clear &Attachments", "Clear &Headers"};
  for (int i = 0; i < 2; ++i)
    message->addAction(tr(clear[i]), this, [this, i] {
      if (!doc_ || closed_) return;
      MnuMessClearClick(*model_, i);
      ShowModel();
    });
  // These menu handlers need no filling_ test: they hang on triggered, which setChecked() in
  // ShowFields() does not emit.
  mnuAttSubject = options->addAction(tr("Show A&ttachment In Subject"), this, [this] {
    if (!doc_ || closed_) return;
    MnuAttSubjectClick(*model_);
    ShowModel();
  });
  mnuAttSubject->setCheckable(true);
  QMenu* encoding = options->addMenu(tr("Text &Encoding"));
  const char* enc[2] = {"MIME &Quoted Printable", "MIME 8-&Bit"};
  for (int i = 0; i < 2; ++i) {
    mnuTextEnc[i] = encoding->addAction(tr(enc[i]), this, [this, i] {
      if (!doc_ || closed_) return;
      MnuTextEncClick(*model_, i);
      ShowModel();
    });
    mnuTextEnc[i]->setCheckable(true);
  }
}

// The window's filter on the application sees the events of every control (FieldsEvent).
void frmBook::ConnectFields() {
  const char* names[3] = {"0", "1", "2"};
  // filling_ is set while the program itself writes to the widgets, so signals caused by such
  // writes are not taken for the user's edits.
  auto live = [this] { return !filling_ && doc_ && !closed_; };
  for (int i = 0; i < 3; ++i) {
    cboHeaders[i]->setObjectName(QString("cboHeaders") + names[i]);
    txtHeaders[i]->setObjectName(QString("txtHeaders") + names[i]);
    cmdTo[i]->setObjectName(QString("cmdTo") + names[i]);
    // Must come before the lineEdit() calls below, since a combo box that is not editable has no
    // line edit.
    cboHeaders[i]->setEditable(true);
    // Enter must not add the typed text to the list, which ShowPicker() keeps equal to the model's
    // own list.
    cboHeaders[i]->setInsertPolicy(QComboBox::NoInsert);
    // Typing: the line is rewritten on every keystroke. A choice from the list: routing.
    connect(cboHeaders[i]->lineEdit(), &QLineEdit::textEdited, this,
            [this, i, live](const QString& text) {
              if (!live()) return;
              auto& f = model_->fields;
              // The text is stored before the caret, because the caret's offset is worked out
              // against this stored text.
              f.picker[static_cast<std::size_t>(i)] = U(text);
              f.pickerCaret[static_cast<std::size_t>(i)] = TextCaret{
                  DocumentPosition(
                      f.picker[static_cast<std::size_t>(i)],
                      static_cast<std::size_t>(cboHeaders[i]->lineEdit()->cursorPosition())),
                  0};
              HeaderPickerChange(*model_, i);
              ShowHeaderFields(i);
            });
    connect(cboHeaders[i], &QComboBox::activated, this, [this, i, live](int index) {
      if (!live() || index < 0) return;
      HeaderPickerChoose(*model_, i, U(cboHeaders[i]->itemText(index)));
      ShowModel();
      // Comes after ShowModel() because it places the carets and may move the focus; refilling a
      // text box afterwards would send its caret back to the start.
      ShowHeaderFields(i);
    });
    connect(cmdTo[i], &QPushButton::clicked, this, [this, i, live] {
      if (!live()) return;
      CmdToClick(*model_, i);
      ShowModel();
    });
  }
  connect(cmdHeaderClear, &QPushButton::clicked, this, [this, live] {
    if (!live()) return;
    CmdHeaderClearClick(*model_);
    ShowModel();
  });
  for (int i = 0; i < 2; ++i) {
    // Connect() has already tied this signal to the slot that stores the text in the document. Qt
    // runs slots in the order they were connected, so KeyBoxChange() runs with the new text in the
    // book.
    connect(cboEncrypt[i], &QComboBox::editTextChanged, this, [this, i, live] {
      if (!live()) return;
      KeyBoxChange(*model_, i);
      ShowAttachLabel();
    });
    connect(cmdStar[i], &QPushButton::clicked, this, [this, i, live] {
      if (!live()) return;
      CmdStarClick(*model_, i, model_->lists.cboEncrypt[static_cast<std::size_t>(i)]);
      ShowModel();
    });
  }
  // The page switch: the model knows the page being left.
  disconnect(tabBook, &QTabBar::currentChanged, this, nullptr);
  connect(tabBook, &QTabBar::currentChanged, this, [this](int page) {
    // When ShowFields() moves the tab to the model's page, the two are equal and only the layout
    // runs. Without this test, showing the model would count as another page switch by the user.
    if (doc_ && !closed_ && page != model_->fields.page) {
      // Has to run before TabClick(), while the model still holds the page being left.
      TabBeforeClick(*model_);
      TabClick(*model_, page);
      ShowModel();
      return;
    }
    LayOut();
  });

  // Attachments.
  lstAttach->setObjectName("lstAttach");
  lstAttach->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  auto chosen = [this, live] {
    if (!live()) return;
    model_->fields.lstAttachIndex = lstAttach->currentRow();
    LstAttachClick(*model_);
    ShowModel();
  };
  connect(lstAttach, &QListWidget::currentRowChanged, this, chosen);
  // A click on the row that is already current changes no row and arrives only here. A click on
  // another row can arrive through both signals, so LstAttachClick() has to bear being run twice
  // for one click.
  connect(lstAttach, &QListWidget::itemClicked, this, chosen);
  for (int i = 0; i < 4; ++i) {
    cmdAttach[i]->setObjectName(QString("cmdAttach") + QString::number(i));
    connect(cmdAttach[i], &QPushButton::clicked, this, [this, i, live] {
      if (live()) AttachButton(i);
    });
  }
  connect(txtAttach, &QLineEdit::returnPressed, this, [this, live] {
    if (live()) AttachButton(0);
  });
  for (int i = 0; i < 2; ++i)
    connect(cmdBrowse[i], &QPushButton::clicked, this, [this, i, live] {
      if (!live()) return;
      CmdBrowseClick(*model_, i);
      ShowModel();
    });
}

void frmBook::AttachButton(int index) {
  if (!CmdAttachClick(*model_, index)) return;
  ShowModel();
  txtAttach->setCursorPosition(AsInt(txtAttach->text().size()));
  if (txtAttach->isVisible()) txtAttach->setFocus();
}

// Refills the list only when it differs from the model's, comparing counts first and then items up
// to the first mismatch. Refilling also empties the edit text, which the last step puts back.
void frmBook::ShowPicker(int i) {
  QComboBox* box = cboHeaders[i];
  const auto& items = model_->lists.cboHeaders[static_cast<std::size_t>(i)];
  bool same = box->count() == static_cast<int>(items.size());
  for (int k = 0; same && k < box->count(); ++k)
    same = U(box->itemText(k)) == items[static_cast<std::size_t>(k)];
  if (!same) {
    box->clear();
    for (const auto& item : items) box->addItem(Q(item));
  }
  const std::string& text = model_->fields.picker[static_cast<std::size_t>(i)];
  // Setting the text puts the caret at the end, so equal text is left alone and a user typing in
  // the middle keeps their place.
  if (U(box->currentText()) != text) box->setEditText(Q(text));
}

void frmBook::ShowHeaderFields(int i) {
  auto& f = model_->fields;
  // The old value is put back rather than false, so a call made during a larger fill does not end
  // that fill early.
  const bool was = filling_;
  filling_ = true;
  ShowPicker(i);
  PlaceCaret(cboHeaders[i]->lineEdit(), f.picker[static_cast<std::size_t>(i)],
             f.pickerCaret[static_cast<std::size_t>(i)]);
  const std::string& text = HeaderBox(*model_, i);
  const QString shown = Q(ReplaceAll(text, "\r\n", "\n"));
  // setPlainText() drops the undo history and the caret and emits textChanged, which would write
  // the text back and mark the book dirty if filling_ were not set.
  if (txtHeaders[i]->toPlainText() != shown) txtHeaders[i]->setPlainText(shown);
  PlaceCaret(txtHeaders[i], text, f.boxCaret[static_cast<std::size_t>(i)]);
  filling_ = was;
  if (f.focusBox >= 0) {
    const int focus = f.focusBox;
    // The request is used up before the focus moves, because setFocus() sends focus events through
    // FieldsEvent() before it returns. It is also dropped when the box is not visible.
    f.focusBox = -1;
    if (txtHeaders[focus]->isVisible()) txtHeaders[focus]->setFocus();
  }
}

void frmBook::ShowAttachLabel() {
  lblAttach->setText(Q(doc_->lblAttach));
  QFont af = lblAttach->font();
  af.setBold(true);
  af.setItalic(doc_->lblAttachItalic);
  lblAttach->setFont(af);
}

void frmBook::ShowFields() {
  const BookDocument& d = *doc_;
  for (int i = 0; i < 3; ++i) ShowPicker(i);
  if (tabBook->currentIndex() != model_->fields.page) tabBook->setCurrentIndex(model_->fields.page);
  // A changed row emits currentRowChanged, and the handler in ConnectFields() ignores it only
  // while filling_ is set.
  lstAttach->setCurrentRow(model_->fields.lstAttachIndex);
  cboArchive->setVisible(d.cboArchiveInFront);
  txtArchive->setVisible(!d.cboArchiveInFront);
  mnuAttSubject->setChecked(d.mnuAttSubject);
  for (int i = 0; i < 2; ++i) mnuTextEnc[i]->setChecked(d.mnuTextEnc[static_cast<std::size_t>(i)]);
}

// Called first by eventFilter(), which has already checked doc_ and closed_. True stops the event
// there; false lets the window's own key handling and then the widget have it.
bool frmBook::FieldsEvent(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  for (int i = 0; i < 3; ++i) {
    QLineEdit* picker = cboHeaders[i]->lineEdit();
    if (watched == picker && type == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      // The filter meets the key before the line edit does, so this text lacks it: with "Ab" typed
      // and ":" pressed, the model gets "Ab".
      model_->fields.picker[static_cast<std::size_t>(i)] = U(picker->text());
      const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
      if ((enter && HeaderPickerEnter(*model_, i)) ||
          (key->text() == ":" && HeaderPickerColon(*model_, i))) {
        ShowHeaderFields(i);
        return true;
      }
      if (enter) return true;  // never inserts the text as a list entry
    }
    // Opening a popup, such as the drop-down list, also takes the focus; the typed text must
    // survive that, so only other reasons clear it.
    if (watched == picker && type == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
      HeaderPickerFocusOut(*model_, i);
      const bool was = filling_;
      filling_ = true;
      picker->clear();
      filling_ = was;
    }
    // A text box receives its mouse events on its viewport, not on the box itself.
    if (watched != txtHeaders[i]->viewport()) continue;
    const std::string& text = HeaderBox(*model_, i);
    // The box has not handled the press yet, so CaretOf() gives the selection as it stood before
    // this click.
    if (type == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() != Qt::RightButton)
      HeaderBoxMouseDown(*model_, CaretOf(txtHeaders[i], text));
    if (type == QEvent::MouseButtonDblClick) {
      const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
      // The position comes from the mouse point, in viewport coordinates, not from the box's
      // caret.
      const auto pos = static_cast<std::size_t>(txtHeaders[i]->cursorForPosition(at).position());
      if (HeaderBoxDoubleClick(*model_, i, DocumentPosition(text, pos))) {
        ShowModel();
        // Reads the page again instead of using i, so the fields shown are those of the page the
        // model holds after the double click.
        ShowHeaderFields(model_->fields.page);
        return true;
      }
    }
    if (type == QEvent::MouseButtonRelease && i < 2 && HeaderBoxMouseUp(*model_, i)) {
      // Boxes 0 and 1 are a pair: a release in box 0 refreshes box 1, and the reverse. The event
      // still goes on, so the clicked box can end its own drag.
      ShowHeaderFields(1 - i);
      return false;
    }
  }
  if (type == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Up and Down would otherwise step through the combo's list and replace the typed address.
    for (int i = 0; i < 3; ++i)
      if ((watched == cboTo[i] || watched == cboTo[i]->lineEdit()) &&
          (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down))
        return true;
    for (int i = 0; i < 2; ++i) {
      if (watched != cboEncrypt[i]->lineEdit() && watched != cboEncrypt[i]) continue;
      // Keys such as the arrows carry no text, so the empty test must come before at(0). Return
      // carries "\r", which is not printable.
      const bool printable = !key->text().isEmpty() && key->text().at(0).isPrint();
      switch (KeyBoxKeyPress(key->key(), printable)) {
        case KeyBoxKey::Pass: return false;
        case KeyBoxKey::Swallow: return true;
        case KeyBoxKey::Empty:
          cboEncrypt[i]->setEditText(QString());  // its change handling takes it into the book
          return true;
      }
    }
  }
  if (watched == lblAttach && type == QEvent::MouseButtonPress) {
    LblAttachClick(*model_);
    ShowModel();
    return true;
  }
  return false;
}

}  // namespace zvl
