/*
 * Fills the about box and, on request, a second window of facts about the system. The rows come
 * from Qt's system queries, a short run of gpg and the two folders held in the shared state, and
 * StartSysInfo turns them into a form. They are gathered anew at each press of the button, since
 * no result is cached. The registry lookup at the end is static and uses nothing of the window.
 */
#include "core/frm_about.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSysInfo>
#include <QVBoxLayout>
#include <variant>

#include "core/message_box.h"
#include "core/program_title.h"
#include "core/qt_window_edge.h"
#include "core/qt_window_place.h"
#include "core/state.h"
#include "core/win_services.h"
#include "core/window_menus.h"

namespace zvl {

namespace {

// The first line of "gpg --version" ("gpg (GnuPG) 2.2.40"), empty when GnuPG cannot be run.
QString GnuPgVersion() {
  QProcess gpg;
  gpg.start("gpg", {"--version"});  // an argument list: no shell reads it
  // Both waits block the caller: up to 3 seconds for the start, then up to 5 for the end. The exit
  // code is not looked at, only whether the run ended in time.
  if (!gpg.waitForStarted(3000) || !gpg.waitForFinished(5000)) {
    // Ends a gpg that started but did not finish, and gives it a second to go before the QProcess
    // is destroyed on return.
    gpg.kill();
    gpg.waitForFinished(1000);
    return {};
  }
  // Takes the text before the first line feed; trimming drops a carriage return left at its end.
  // No output gives an empty string, which the caller shows as "not found".
  return QString::fromLocal8Bit(gpg.readAllStandardOutput()).section('\n', 0, 0).trimmed();
}

}  // namespace

std::vector<SystemInfoRow> SystemInformation() {
  const QString gpg = GnuPgVersion();
  auto u = [](const QString& text) { return text.toStdString(); };
  return {
      {"Kernel:", u(QSysInfo::kernelType() + " " + QSysInfo::kernelVersion())},
      {"Distribution:", u(QSysInfo::prettyProductName())},
      {"Processor:", u(QSysInfo::currentCpuArchitecture())},
      {"Host name:", u(QSysInfo::machineHostName())},
      {"Qt:", u(QString(qVersion()) + " (built with " + QT_VERSION_STR + ")")},
      {"GnuPG:", gpg.isEmpty() ? "not found" : u(gpg)},
      {"Program folder:", St().AppDir.string()},
      {"Data folder:", St().DataDir.string()},
  };
}

frmAbout::frmAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName("frmAbout");
  setWindowTitle("About Zorvel v2");
  lblTitle = new QLabel("Zorvel", this);
  lblTitle->setObjectName("lblTitle");
  QFont big = lblTitle->font();
  big.setPointSize(big.pointSize() + 8);
  big.setBold(true);
  lblTitle->setFont(big);
  lblVersion = new QLabel(QString("Version ") + kProgramVersion, this);
  lblVersion->setObjectName("lblVersion");
  auto* blurb = new QLabel("Anonymous and pseudonymous mail through remailer networks.", this);
  cmdOK = new QPushButton("OK", this);
  cmdOK->setObjectName("cmdOK");
  cmdOK->setDefault(true);  // Esc closes the dialog through reject()
  cmdSysInfo = new QPushButton("&System Info...", this);
  cmdSysInfo->setObjectName("cmdSysInfo");
  connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(cmdSysInfo, &QPushButton::clicked, this, [this] { StartSysInfo(); });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cmdOK);
  buttons->addWidget(cmdSysInfo);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblTitle);
  layout->addWidget(lblVersion);
  layout->addWidget(blurb);
  layout->addSpacing(12);
  layout->addLayout(buttons);
  // Ties the dialog to its layout's size hint, so the user cannot resize it and it grows with the
  // enlarged title font.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void frmAbout::StartSysInfo() {
  // Runs gpg before any window is made, so the new window can appear some seconds after the click.
  const std::vector<SystemInfoRow> rows = SystemInformation();
  if (rows.empty()) {
    MsgBox("System Information Is Unavailable At This Time", 0, kProgramTitle);
    return;
  }
  auto* box = new QDialog(this);
  box->setObjectName("frmSysInfo");
  // The box is shown without blocking and outlives this call, so closing it has to free it; as a
  // child of the about box it goes with that at the latest.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowTitle("System Information");
  auto* heading = new QLabel(QString("Zorvel ") + kProgramVersion, box);
  auto* form = new QFormLayout;
  form->setObjectName("frmSysInfoRows");
  for (const SystemInfoRow& row : rows) {
    auto* value = new QLabel(Q(row.value), box);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);  // for copying into a report
    value->setWordWrap(true);
    form->addRow(Q(row.label), value);
  }
  auto* close = new QDialogButtonBox(QDialogButtonBox::Close, box);
  // The Close button has the reject role, so its click arrives as rejected.
  connect(close, &QDialogButtonBox::rejected, box, &QDialog::close);
  auto* layout = new QVBoxLayout(box);
  layout->addWidget(heading);
  layout->addLayout(form);
  layout->addStretch(1);
  layout->addWidget(close);
  box->resize(560, box->sizeHint().height());
  box->show();
}

void frmAbout::keyPressEvent(QKeyEvent* event) {
  if (HandleWindowFunctionKey(event->key(), HeldShift(event)))
    return;  // handled for every window alike
  QDialog::keyPressEvent(event);
}

bool frmAbout::GetKeyValue(long root, const std::string& keyName, const std::string& valueName,
                           std::string& value) {
  // Cleared first, so that both false returns leave the caller an empty text and not an old value.
  value.clear();
  RegValue v;
  if (RegReadValue(RegKey{root, keyName}, valueName, v) != 0) return false;
  if (const auto* s = std::get_if<std::string>(&v)) {
    value = *s;
    return true;
  }
  return false;  // only text values name a program
}

}  // namespace zvl
