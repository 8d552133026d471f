/*
 * Edits the global settings on three pages and writes them back on OK, with two things that
 * outlive a single control. The user name and password boxes show one dial-up entry at a time:
 * credentials is the working list for all entries, and editing names the entry the boxes belong
 * to, so the boxes must be committed before another entry is shown or the list is stored. A switch
 * to Secure Mode is remembered in switchingOn_ while the frame runs the settings check, and its
 * notice comes afterwards, from AfterFailedCheck or CloseDialog. ApplyControls refuses OK when the
 * Secure Mode question is cancelled.
 */
#include "config/frm_cf_global.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>

#include "core/language.h"
#include "core/message_box.h"
#include "core/prompts.h"
#include "core/state.h"
#include "core/util_file.h"
#include "core/util_text.h"
#include "core/win_services.h"
#include "platform/ui.h"

namespace zvl {

namespace {

constexpr char kShellFolders[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr char kProgramFilter[] = "Applications (*.desktop and programs)|*|All Files (*)|*";
constexpr long kMustExistNoReadOnly = 4100;

QComboBox* List(QWidget* page, const QString& name, const QStringList& items) {
  auto* box = new QComboBox(page);
  box->setObjectName(name);
  box->addItems(items);
  return box;
}

// A maxLength of 0 leaves Qt's own limit in place.
QLineEdit* Line(QWidget* page, int index, int maxLength) {
  auto* box = new QLineEdit(page);
  box->setObjectName(QString("txtGlobal%1").arg(index));
  if (maxLength > 0) box->setMaxLength(maxLength);
  return box;
}

}  // namespace

frmCfGlobal::frmCfGlobal(QWidget* parent)
    : ConfigDialog(*FindConfigDialogSpec("frmCfGlobal"), parent) {
  BuildProgram(AddFrame());
  BuildPgp(AddFrame());
  BuildDialer(AddFrame());
  FinishLayout();
  Load();
}

void frmCfGlobal::BuildProgram(QWidget* page) {
  auto* grid = new QGridLayout(page);
  txtGlobal[0] = Line(page, 0, 256);
  txtGlobal[1] = Line(page, 1, 0);
  txtGlobal[2] = Line(page, 2, 0);
  const char* const labels[] = {"Global Work Folder:", "Mail Queue Folder:", "Wipe Files With:"};
  for (int i = 0; i < 3; ++i) {
    grid->addWidget(new QLabel(labels[i], page), i, 0);
    grid->addWidget(txtGlobal[i], i, 1, 1, 2);
  }
  // These lists are saved by position, not by text: choosing "10" in the font size list hands on
  // index 2. Inserting or reordering items would change what an already stored index means.
  cboGlobal[1] =
      List(page, "cboGlobal1", {"Hide", "Window Paused", "Min with Focus", "Min without Focus"});
  cboGlobal[2] = List(page, "cboGlobal2", {"8", "9", "10", "11", "12"});
  cboLang = List(page, "cboLang", {});
  grid->addWidget(new QLabel("DOS Mode:", page), 3, 0);
  grid->addWidget(cboGlobal[1], 3, 1, Qt::AlignLeft);
  grid->addWidget(new QLabel("Preferred Font Size:", page), 4, 0);
  grid->addWidget(cboGlobal[2], 4, 1, Qt::AlignLeft);
  grid->addWidget(new QLabel("Preferred Language:", page), 5, 0);
  grid->addWidget(cboLang, 5, 1, Qt::AlignLeft);
  chkSecureMode = new QCheckBox("Secure Mode  (Encrypts user configuration file)", page);
  chkSecureMode->setObjectName("chkSecureMode");
  grid->addWidget(chkSecureMode, 6, 0, 1, 3);
  grid->setRowStretch(7, 1);
  grid->setColumnStretch(2, 1);
  grid->setColumnMinimumWidth(1, 320);
}

void frmCfGlobal::BuildPgp(QWidget* page) {
  auto* layout = new QVBoxLayout(page);
  cboGlobal[0] = List(page, "cboGlobal0", {"PGP 2.6.2x; 2.6.3x", "PGP 5.5.3x; 6.x (RSA required)"});
  cboGlobal[3] = List(page, "cboGlobal3", {"RSA", "DSA (DH, ElGamal)"});
  lblAlgorithm = new QLabel(
      "Preferred Algorithm:  (If a remailer has both RSA and DSA keys, which do you prefer to "
      "use?) ",
      page);
  lblAlgorithm->setObjectName("lblGlobal8");
  lblAlgorithm->setWordWrap(true);
  txtGlobal[5] = Line(page, 5, 70);
  layout->addWidget(new QLabel("PGP Version:", page));
  layout->addWidget(cboGlobal[0], 0, Qt::AlignLeft);
  layout->addWidget(lblAlgorithm);
  layout->addWidget(cboGlobal[3], 0, Qt::AlignLeft);
  layout->addWidget(new QLabel("Version Report:  (Leave blank for default)", page));
  layout->addWidget(txtGlobal[5]);
  layout->addStretch(1);
  // activated reports the user's choice and not setCurrentIndex, which is why Load calls
  // VersionClicked itself. The same holds for cboEntry and EntryClicked.
  connect(cboGlobal[0], &QComboBox::activated, this, [this] { VersionClicked(); });
}

void frmCfGlobal::BuildDialer(QWidget* page) {
  auto* grid = new QGridLayout(page);
  cboEntry = List(page, "cboEntry", {});
  txtUsername = new QLineEdit(page);
  txtUsername->setObjectName("txtUsername");
  txtPassword = new QLineEdit(page);
  txtPassword->setObjectName("txtPassword");
  txtPassword->setEchoMode(QLineEdit::Password);
  grid->addWidget(new QLabel("Connection:", page), 0, 0);
  grid->addWidget(cboEntry, 0, 1, 1, 3);
  grid->addWidget(new QLabel("Username:", page), 1, 0);
  grid->addWidget(txtUsername, 1, 1, 1, 3);
  grid->addWidget(new QLabel("Password:", page), 2, 0);
  grid->addWidget(txtPassword, 2, 1, 1, 3);
  chkDial = new QCheckBox("&Dial when needed every", page);
  chkDial->setObjectName("chkDial");
  // Four characters at most, so the largest interval that can be typed is 9999 minutes.
  txtGlobal[3] = Line(page, 3, 4);
  txtGlobal[3]->setFixedWidth(60);
  grid->addWidget(chkDial, 3, 0, 1, 2);
  grid->addWidget(txtGlobal[3], 3, 2);
  grid->addWidget(new QLabel("minutes", page), 3, 3);
  chkHangUp = new QCheckBox("&Hang up automatically", page);
  chkHangUp->setObjectName("chkHangUp");
  grid->addWidget(chkHangUp, 4, 0, 1, 4);
  // The list needs several lines, so it is not a QLineEdit and txtGlobal[4] stays null. A loop
  // over txtGlobal has to leave out index 4.
  txtPrograms = new QPlainTextEdit(page);
  txtPrograms->setObjectName("txtGlobal4");
  txtPrograms->setLineWrapMode(QPlainTextEdit::NoWrap);
  cmdBrowse = new QPushButton("Browse", page);
  cmdBrowse->setObjectName("cmdBrowse");
  cmdBrowse->setAutoDefault(false);
  grid->addWidget(new QLabel("Start the following apps on connect:", page), 5, 0, 1, 3);
  grid->addWidget(cmdBrowse, 5, 3);
  grid->addWidget(txtPrograms, 6, 0, 1, 4);
  grid->setColumnStretch(1, 1);
  connect(chkDial, &QCheckBox::clicked, this,
          [this] { txtGlobal[3]->setEnabled(chkDial->isChecked()); });
  connect(cboEntry, &QComboBox::activated, this, [this] { EntryClicked(); });
  connect(cmdBrowse, &QPushButton::clicked, this, [this] { BrowseClicked(); });
}

// Fills every page from the stored settings. The signals that normally keep dependent controls in
// step do not fire for these calls, so the enabled states are set here by hand.
void frmCfGlobal::Load() {
  const GlobalSettings s = LoadGlobalSettings();
  for (int i = 0; i < 3; ++i) txtGlobal[i]->setText(Q(s.folders[i]));
  for (int i = 0; i < 4; ++i) cboGlobal[i]->setCurrentIndex(s.cbo[i]);
  VersionClicked();
  cboLang->clear();
  for (const auto& code : LanguageCodes()) cboLang->addItem(Q(code));
  // The match is exact and case-sensitive; a code that is not in the list gives -1, which leaves
  // the box without a selection.
  cboLang->setCurrentIndex(
      cboLang->findText(Q(s.language), Qt::MatchExactly | Qt::MatchCaseSensitive));
  chkSecureMode->setChecked(s.secureMode);
  credentials = s.credentials;
  txtGlobal[3]->setText(Q(s.more[0]));
  txtPrograms->setPlainText(BoxText(s.more[1]));
  txtGlobal[5]->setText(Q(s.more[2]));
  // The phone book: a stored entry it no longer lists is shown as none (OK then drops it).
  cboEntry->clear();
  for (const auto& name : PhoneBookEntries()) cboEntry->addItem(Q(name));
  cboEntry->setEnabled(cboEntry->count() > 0);
  cboEntry->setCurrentIndex(
      s.entry.empty() ? -1
                      : cboEntry->findText(Q(s.entry), Qt::MatchExactly | Qt::MatchCaseSensitive));
  chkDial->setChecked(s.dial);
  txtGlobal[3]->setEnabled(s.dial);
  chkHangUp->setChecked(s.hangUp);
  // No entry owns the boxes yet. With editing empty, the commit at the start of EntryClicked does
  // not take their contents for the credentials of an entry.
  editing.clear();
  EntryClicked();
  SelectTab(0);
  BringFrameToFront(0);
}

// The algorithm preference applies to every choice but the first, so index 0 greys out the list
// and its label.
void frmCfGlobal::VersionClicked() {
  const bool library = cboGlobal[0]->currentIndex() != 0;
  cboGlobal[3]->setEnabled(library);
  lblAlgorithm->setEnabled(library);
}

std::vector<std::string> frmCfGlobal::EntryNames() const {
  std::vector<std::string> names;
  for (int i = 0; i < cboEntry->count(); ++i) names.push_back(U(cboEntry->itemText(i)));
  return names;
}

// The zvl:: prefix is needed because this method hides the free function of the same name. The
// local password copy is overwritten once the list has been updated.
void frmCfGlobal::CommitEntryCredentials() {
  std::string user = U(txtUsername->text()), password = U(txtPassword->text());
  credentials = zvl::CommitEntryCredentials(credentials, editing, user, password, EntryNames());
  OverwriteSecret(password);
}

// The order matters: the commit still uses the old editing, then the boxes are cleared and editing
// moves on. After a change from entry A to entry B, the typed text is thus filed under A before
// the credentials of B appear. Without the first step, clearing the boxes would lose it.
void frmCfGlobal::EntryClicked() {
  CommitEntryCredentials();
  const bool selected = cboEntry->currentIndex() >= 0;
  chkDial->setEnabled(selected);
  chkHangUp->setEnabled(selected);
  txtUsername->clear();
  txtPassword->clear();
  editing = selected ? U(cboEntry->currentText()) : std::string();
  // With nothing selected the boxes stay empty and belong to no entry.
  if (editing.empty()) return;
  DialCredential c = CredentialsOf(credentials, editing);
  txtUsername->setText(Q(c.user));
  txtPassword->setText(Q(c.password));
  OverwriteSecret(c.password);
}

void frmCfGlobal::BrowseClicked() {
  long hive = hive::CurrentUser;
  std::string start = RegGetString(kShellFolders, "Start Menu", hive);
  // Without a Start Menu value in the registry the dialog starts in the usual Linux folder of
  // application launchers.
  if (start.empty()) start = "/usr/share/applications";
  const std::string path = ShowOpenDialog(start, "", Lang(LangId::OpenDocument),
                                          kMustExistNoReadOnly, kProgramFilter, 1);
  const std::string list = CellText(txtPrograms->toPlainText());
  const std::string added = AddProgramToList(list, path);
  // setPlainText resets the cursor and the undo history, so an unchanged list is not written back.
  if (added != list) txtPrograms->setPlainText(BoxText(added));
}

// Takes the credentials from the working list, not from the two boxes, so CommitEntryCredentials
// has to run first. The order within more (minutes, programs, version report) is the one Load
// reads.
GlobalSettings frmCfGlobal::Values() const {
  GlobalSettings s;
  for (int i = 0; i < 3; ++i) s.folders[i] = U(txtGlobal[i]->text());
  for (int i = 0; i < 4; ++i) s.cbo[i] = cboGlobal[i]->currentIndex();
  s.language = U(cboLang->currentText());
  s.secureMode = chkSecureMode->isChecked();
  s.entry = cboEntry->currentIndex() >= 0 ? U(cboEntry->currentText()) : std::string();
  s.credentials = credentials;
  s.dial = chkDial->isChecked();
  s.hangUp = chkHangUp->isChecked();
  s.more = {U(txtGlobal[3]->text()), CellText(txtPrograms->toPlainText()), U(txtGlobal[5]->text())};
  return s;
}

// Brings the text still standing in the two boxes into the list; without it, edits to the entry on
// show would be missing from Values(). It does not refuse OK.
bool frmCfGlobal::OkFirstStep() {
  CommitEntryCredentials();
  return true;
}

// The old state is read first because StoreSecureMode comes later and the comparison needs the
// value from before. The question precedes all the writing here, so cancelling leaves the settings
// tables untouched, and if Secure Mode was on, its box is ticked again.
bool frmCfGlobal::ApplyControls() {
  const bool wasOn = St().PData[PD::SecureMode] == "True";
  const bool checked = chkSecureMode->isChecked();
  if (AskSecureModeSwitch(checked) == SecureModeStep::Cancelled) {
    if (wasOn) chkSecureMode->setChecked(true);
    return false;
  }
  // Set for a change from off to on and for nothing else. A second OK with the mode already on
  // gives false, so the notice is not repeated.
  switchingOn_ = !wasOn && checked;
  StoreSecureMode(checked);
  const GlobalSettings s = Values();
  // The cell is updated before the message, so another OK from a dialog left open does not
  // announce the same language again.
  if (s.language != St().PData[PD::LanguageCode]) {
    St().PData[PD::LanguageCode] = s.language;
    MsgBox(Lang(LangId::NewLanguageNextStart), mb::OKOnly | mb::Information,
           Lang(LangId::Language));
  }
  StoreGlobalSettings(s);
  return true;
}

// Reached from both ends of the check. The flag is cleared before anything is tested, so one
// switch gives at most one notice: if it was shown after a failed check, closing the dialog later
// stays silent. The notice also requires that the cell still says "True" and that the encrypted
// file exists; the error code keeps exists() from throwing.
void frmCfGlobal::TellSecureModeSaved() {
  if (!switchingOn_) return;
  switchingOn_ = false;
  std::error_code ec;
  if (St().PData[PD::SecureMode] == "True" &&
      std::filesystem::exists(St().DataDir / "ZVLConf.asc", ec) && St().ui)
    MsgBox(Lang(LangId::SecureModeOnNotice), mb::OKOnly | mb::Information,
           Lang(LangId::SecureModeSave));
}

void frmCfGlobal::AfterFailedCheck() { TellSecureModeSaved(); }

// The notice comes before the base class closes the window.
void frmCfGlobal::CloseDialog() {
  TellSecureModeSaved();
  ConfigDialog::CloseDialog();
}

}  // namespace zvl
