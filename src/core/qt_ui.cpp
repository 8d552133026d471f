#include "core/qt_ui.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QRegularExpression>

#include "core/frm_dos_error.h"
#include "core/frm_folder.h"
#include "core/frm_msg_time.h"
#include "core/frm_multi_box.h"
#include "core/program_title.h"
#include "core/qt_window_edge.h"

namespace zvl {

namespace {

struct ButtonSet {
  QMessageBox::StandardButtons buttons;
  QMessageBox::StandardButton order[3];
};

ButtonSet ButtonsFor(int style) {
  using B = QMessageBox;
  switch (style & 7) {
    case mb::OKCancel: return {B::Ok | B::Cancel, {B::Ok, B::Cancel, B::NoButton}};
    case mb::AbortRetryIgnore:
      return {B::Abort | B::Retry | B::Ignore, {B::Abort, B::Retry, B::Ignore}};
    case mb::YesNoCancel: return {B::Yes | B::No | B::Cancel, {B::Yes, B::No, B::Cancel}};
    case mb::YesNo: return {B::Yes | B::No, {B::Yes, B::No, B::NoButton}};
    case mb::RetryCancel: return {B::Retry | B::Cancel, {B::Retry, B::Cancel, B::NoButton}};
    default: return {B::Ok, {B::Ok, B::NoButton, B::NoButton}};
  }
}

int AnswerOf(QMessageBox::StandardButton b) {
  switch (b) {
    case QMessageBox::Ok: return mb::OK;
    case QMessageBox::Abort: return mb::Abort;
    case QMessageBox::Retry: return mb::Retry;
    case QMessageBox::Ignore: return mb::Ignore;
    case QMessageBox::Yes: return mb::Yes;
    case QMessageBox::No: return mb::No;
    default: return mb::Cancel;
  }
}

QMessageBox::Icon IconFor(int style) {
  switch (style & 0x70) {
    case mb::Critical: return QMessageBox::Critical;
    case mb::Question: return QMessageBox::Question;
    case mb::Exclamation: return QMessageBox::Warning;
    case mb::Information: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

}  // namespace

int QtUi::MsgBox(const std::string& text, int style, const std::string& title) {
  ButtonSet set = ButtonsFor(style);
  // Texts break lines with CR LF or a lone CR, as the language file writes them.
  QString shown = Q(text).replace("\r\n", "\n").replace('\r', '\n');
  QMessageBox box(IconFor(style), Q(BoxTitle(title)), shown, set.buttons);
  int def = (style & 0x300) >> 8;
  if (def < 3 && set.order[def] != QMessageBox::NoButton) box.setDefaultButton(set.order[def]);
  return AnswerOf(static_cast<QMessageBox::StandardButton>(box.exec()));
}

TimedBoxAnswer QtUi::TimedMsgBox(const TimedBoxRequest& request) {
  return frmMsgTime::Run(request);
}

bool QtUi::InputBox(const std::string& prompt, const std::string& title, std::string& value) {
  bool ok = false;
  QString r = QInputDialog::getText(nullptr, Q(BoxTitle(title)), Q(prompt), QLineEdit::Normal,
                                    Q(value), &ok);
  if (ok) value = U(r);
  return ok;
}

QStringList QtFileFilters(const std::string& filter) {
  QStringList parts = Q(filter).split('|');
  QStringList out;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString desc = parts[i].trimmed();
    // A description that already shows its patterns in brackets would show them twice.
    desc.remove(QRegularExpression("\\s*\\([^()]*\\)\\s*$"));
    QStringList patterns;
    for (const QString& p : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
      QString t = p.trimmed();
      if (!t.isEmpty()) patterns << (t == "*.*" ? QString("*") : t);
    }
    if (patterns.isEmpty()) patterns << "*";
    if (desc.isEmpty()) desc = patterns.join(' ');
    out << desc + " (" + patterns.join(' ') + ")";
  }
  return out;
}

namespace {

// The one extension a filter names ("Nym Books (*.NBK)" gives "NBK"), else empty.
QString FilterSuffix(const QString& filter) {
  static const QRegularExpression single(R"(\(\*\.([^*?\s()]+)\)$)");
  const QRegularExpressionMatch m = single.match(filter.trimmed());
  return m.hasMatch() ? m.captured(1) : QString();
}

// A save dialog that adds the chosen filter's extension to a name typed without one, as the
// Windows save dialog did: "zorro" under "Nym Books (*.NBK)" is saved as "zorro.NBK", so the
// book shows in the explorer and opens again by its kind. It asks before it overwrites.
QString SaveFileName(const QString& title, const QString& start, const QString& filters,
                     QString& selected) {
  QFileDialog dialog(nullptr, title, start, filters);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  if (!selected.isEmpty()) dialog.selectNameFilter(selected);
  dialog.setDefaultSuffix(FilterSuffix(dialog.selectedNameFilter()));
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                   [&dialog](const QString& f) { dialog.setDefaultSuffix(FilterSuffix(f)); });
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  selected = dialog.selectedNameFilter();
  return dialog.selectedFiles().first();
}

}  // namespace

std::string QtUi::ChooseFile(const FileChoiceRequest& request) {
  return ChooseFileAndFilter(request).path;
}

FileChoiceAnswer QtUi::ChooseFileAndFilter(const FileChoiceRequest& request) {
  QStringList filters = QtFileFilters(request.filter);
  QString selected;
  if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
    selected = filters[request.filterIndex - 1];
  QString start = Q(request.initialFolder);
  if (!request.fileName.empty()) start += (start.isEmpty() ? "" : "/") + Q(request.fileName);
  const QString joined = filters.join(";;");
  QString r =
      request.kind == FileChoice::Open
          ? QFileDialog::getOpenFileName(nullptr, Q(request.title), start, joined, &selected)
          : SaveFileName(Q(request.title), start, joined, selected);
  // Several filters may read alike ("(*.*)"): the first with the chosen text is the one.
  const int index = static_cast<int>(filters.indexOf(selected)) + 1;
  return {U(r), index >= 1 ? index : request.filterIndex};
}

std::string QtUi::ChooseFolder(const std::string& title, const std::string& initialFolder) {
  return U(QFileDialog::getExistingDirectory(nullptr, Q(title), Q(initialFolder)));
}

MultiInputAnswer QtUi::AskInput(MultiInputRequest& request) { return frmMultiBox::Run(request); }

std::string QtUi::FolderWindow(FolderRequest& request) { return frmFolder::Run(request); }

namespace {

// The passphrase question of a Ui built without the PGP layer's window.
class PlainPassphraseDialog final : public PassphraseWindow {
 public:
  std::string Ask(const std::string& directions) override {
    QInputDialog dialog;
    dialog.setWindowTitle("PGP Passphrase Entry");
    dialog.setLabelText(Q(directions).replace("\r\n", "\n").replace('\r', '\n'));
    dialog.setTextEchoMode(QLineEdit::Password);
    dialog.setStyleSheet("QLineEdit { lineedit-password-character: 42; }");  // "*", not a bullet
    std::string typed;
    if (dialog.exec() == QDialog::Accepted) typed = U(dialog.textValue());
    // The dialog's own copy does not outlive the question.
    dialog.setTextValue(QString(dialog.textValue().size(), '@'));
    return typed;
  }
};

PassphraseWindow& PlainDialog() {
  static PlainPassphraseDialog plain;
  return plain;
}

}  // namespace

QtUi::QtUi() : passphraseWindow_(&PlainDialog()) {}

void QtUi::ShowDosError(const std::string& tag, const std::string& message, const std::string&) {
  frmDOSError::Run(tag, message);
}

std::string QtUi::AskPassphrase(const std::string& directions) {
  return passphraseWindow_->Ask(directions);
}

}  // namespace zvl
