/*
 * Opens the About box as a real Qt window and works it with simulated clicks and keys. Each test
 * gets a new state fixture, and cleanup removes the windows before that state goes. The tests read
 * the texts, open the system information box from its button and check its rows, and see that
 * function keys pressed in the box act on the main window model and the program windows. A static
 * lookup of a registry value is tested without a window.
 */
#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include "core/frm_about.h"
#include "core/main_window.h"
#include "core/state.h"
#include "core/win_services.h"
#include "core/window_menus.h"
#include "support/fake_program_windows.h"
#include "support/state_fixture.h"

using zvl::St;

class FrmAboutTest : public QObject {
  Q_OBJECT

  std::unique_ptr<zvl::test::StateFixture> fx;

 private slots:
  void init() { fx = std::make_unique<zvl::test::StateFixture>(); }
  void cleanup() {
    // A window may own another top-level one: each is deleted only while it still exists.
    QList<QPointer<QWidget>> open;
    for (QWidget* w : QApplication::topLevelWidgets()) open << w;
    for (const auto& w : open) delete w.data();
    // The state goes last, so that a window being deleted can still use it.
    fx.reset();
  }

  void showsTheNameAndVersion() {
    zvl::frmAbout about;
    QCOMPARE(about.windowTitle(), QString("About Zorvel v2"));
    QCOMPARE(about.lblTitle->text(), QString("Zorvel"));
    QCOMPARE(about.lblVersion->text(), QString("Version 2.1.4"));
    QCOMPARE(about.cmdSysInfo->text(), QString("&System Info..."));
    QVERIFY(about.cmdOK->isDefault());
    about.show();
    QTest::mouseClick(about.cmdOK, Qt::LeftButton);
    QCOMPARE(about.result(), int(QDialog::Accepted));
  }

  void systemInfoIsAFormOfLabelsAndValues() {
    // Both folders are set before the click, so that the form has known values to show.
    St().AppDir = "/opt/zorvel";
    St().DataDir = "/home/user/.local/share/zorvel/Config";
    zvl::frmAbout about;
    about.show();
    QTest::mouseClick(about.cmdSysInfo, Qt::LeftButton);
    // The box is looked up by object name among the children of the About box, so both the name
    // and the parent matter here.
    auto* box = about.findChild<QDialog*>("frmSysInfo");
    QVERIFY(box);
    auto* form = box->findChild<QFormLayout*>("frmSysInfoRows");
    QVERIFY(form);
    // Every value sits in the form's second column, beside its label.
    QMap<QString, QString> rows;
    for (int r = 0; r < form->rowCount(); ++r) {
      auto* label = qobject_cast<QLabel*>(form->itemAt(r, QFormLayout::LabelRole)->widget());
      auto* value = qobject_cast<QLabel*>(form->itemAt(r, QFormLayout::FieldRole)->widget());
      // QVERIFY leaves the test on failure, so the next line never uses a null label when a cell
      // holds another kind of widget.
      QVERIFY(label && value);
      rows[label->text()] = value->text();
    }
    QVERIFY(rows.value("Kernel:").contains(QSysInfo::kernelVersion()));
    QVERIFY(rows.contains("Distribution:"));
    QVERIFY(rows.value("Qt:").startsWith(qVersion()));
    QVERIFY(rows.contains("GnuPG:"));
    QCOMPARE(rows.value("Program folder:"), QString("/opt/zorvel"));
    QCOMPARE(rows.value("Data folder:"), QString("/home/user/.local/share/zorvel/Config"));
    QCOMPARE(fx->ui.Count("MsgBox"), 0);
  }

  void getKeyValueReadsTextValuesOnly() {
    // Starts with old text because a failed lookup must empty the value as well as return false.
    std::string value = "old";
    QVERIFY(!zvl::frmAbout::GetKeyValue(
        zvl::hive::LocalMachine, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH", value));
    QCOMPARE(value, std::string());
  }

  void functionKeysReachTheMainWindowFromTheAboutBox() {
    // The main window model has to exist before F4 can change its selected tab.
    zvl::LoadMainWindowModel();
    zvl::test::FakeProgramWindows windows;
    St().Windows = &windows;
    zvl::frmAbout about;
    about.show();
    QTest::keyClick(&about, Qt::Key_F4);
    QCOMPARE(St().main->selectedTab, 2);
    QTest::keyClick(&about, Qt::Key_F8);
    QCOMPARE(windows.aborts, 1);
    QVERIFY(about.isVisible());
    // The fake windows are local to this test, so the state lets go of them before they are
    // destroyed.
    St().Windows = nullptr;
  }
};

// Supplies main with a QApplication and runs the private slots. The moc file is included below
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(FrmAboutTest)
#include "qt_frm_about.moc"
