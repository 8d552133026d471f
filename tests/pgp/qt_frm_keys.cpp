// The key chooser window on the offscreen platform, over listings the test writes.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "core/state.h"
#include "pgp/frm_keys.h"
#include "pgp/key_choice.h"
#include "pgp/key_chooser.h"
#include "support/state_fixture.h"

using namespace zvl;

class FrmKeysTest : public QObject {
  Q_OBJECT

  std::unique_ptr<test::StateFixture> fx;
  // Counts runs of the command line, to show when the window reuses the keys it has already read.
  int listings = 0;

  // Has to be called before ChooseKey, which blocks until the window closes. The timer finds the
  // window from inside the modal loop, stops itself so the steps run once, and then runs them.
  void WhenShown(std::function<void(frmKeys&)> act) {
    auto* timer = new QTimer(this);
    timer->setInterval(10);
    connect(timer, &QTimer::timeout, this, [timer, act] {
      if (auto* w = qobject_cast<frmKeys*>(QApplication::activeModalWidget())) {
        timer->stop();
        timer->deleteLater();
        QPointer<frmKeys> shown(w);
        act(*w);
        // A check that failed half-way must not leave the modal window waiting.
        if (shown && shown->isVisible()) shown->reject();
      }
    });
    timer->start();
  }

  // There are 1440 twips to an inch, so at 96 dpi a pixel is 15 twips and 6000 twips are 400
  // pixels. Integer division drops fractions, which is one reason the layout checks allow a
  // difference of 30, or 2 such pixels.
  static int Twips(const QWidget& w, int px) { return px * 1440 / w.logicalDpiX(); }
  static int Px(const QWidget& w, int twips) { return twips * w.logicalDpiX() / 1440; }

 private slots:
  void init() {
    fx = std::make_unique<test::StateFixture>();
    auto& s = St();
    s.PData[PD::PgpBackEnd] = "0";
    s.PData[PD::WorkFolder] = (fx->dir.path() / "work").string();
    // The folder has to exist before the first listing, since the stream below does not create it
    // and would fail silently.
    std::filesystem::create_directory(fx->dir.path() / "work");
    s.LangText[LangId::UnableEncryptTestMessageKey] = "L141";
    auto ring = fx->dir.Write("PUBRING.PGP", "ring");
    std::string listing = "Key ring: '" + ring.string() +
                          "'\r\npub  1024/AAAA1111 1996/05/01 Zed Remailer <zed@x.org>\r\n"
                          "pub  2048/BBBB2222 1997/01/01 adam <adam@x.org>\r\n"
                          "sec   512/CCCC3333 1995/01/01 Me Myself <me@y.org>\r\n";
    // Writes the listing where the window looks for it and reports success. The text is captured
    // by value because this runs long after init has returned.
    s.pgp.RunCommandLine = [this, listing](char, const std::string&, const std::string&) {
      ++listings;
      std::ofstream(fx->dir.path() / "work" / "KeyRing.tmj") << listing;
      return true;
    };
    InstallKeyChooserWindow();
  }

  void cleanup() { fx.reset(); }

  void presetTypedConventionalAndTheHistory() {
    WhenShown([](frmKeys& w) {
      QCOMPARE(w.windowTitle(), QString("Select Keys"));
      QCOMPARE(w.lstKeys->count(), 3);
      // The listing has Zed first; the window sorts without regard to case, as by byte value
      // "adam" would come last.
      QCOMPARE(w.lstKeys->item(0)->text(), QString("adam <adam@x.org>"));
      QVERIFY(w.lstKeys->item(0)->isSelected());
      // Two addresses contain "x.org", but the box shows only the first of them in the sorted
      // list.
      QCOMPARE(w.cboID->currentText(), QString("0xBBBB2222   \"adam <adam@x.org>\""));
      QVERIFY(w.lblKeys->text().endsWith("  3 keys found."));
      QVERIFY(w.cmdOK[1]->isVisible());
      // The preset key is cleared first, so that "-c" is the whole entry and comes back unchanged.
      w.cboID->lineEdit()->clear();
      QTest::keyClicks(w.cboID->lineEdit(), "-c");
      QTest::keyClick(w.cboID->lineEdit(), Qt::Key_Return);
    });
    QCOMPARE(ChooseKey("Select Keys", "x.org"), std::string("-c"));

    // The window stayed loaded: its history offers "-c"; a click shows the keys clicked.
    WhenShown([](frmKeys& w) {
      QCOMPARE(w.cboID->count(), 1);
      QCOMPARE(w.cboID->itemText(0), QString("-c"));
      QRect r = w.lstKeys->visualItemRect(w.lstKeys->item(2));
      QTest::mouseClick(w.lstKeys->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
      QCOMPARE(w.cboID->currentText(), QString("0xAAAA1111   \"Zed Remailer <zed@x.org>\""));
      // Details swaps the names for the full listing lines but must keep the clicked key, which OK
      // then returns.
      w.chkDetails->click();
      QVERIFY(w.lstKeys->item(0)->text().startsWith("pub  1024/AAAA1111"));
      QTest::mouseClick(w.cmdOK[0], Qt::LeftButton);
    });
    QCOMPARE(ChooseKey("Select Keys", ""),
             std::string("0xAAAA1111   \"Zed Remailer <zed@x.org>\""));
    // The second window used the keys read for the first, so the command line ran once.
    QCOMPARE(listings, 1);

    WhenShown([](frmKeys& w) {
      // The check mark and both returned entries are still there because accepting an entry does
      // not unload the window.
      QVERIFY(w.chkDetails->isChecked());
      QCOMPARE(w.cboID->count(), 2);
      QTest::keyClick(&w, Qt::Key_Escape);
    });
    QCOMPARE(ChooseKey("Select Keys", ""), std::string());
  }

  void cancelHiddenForTheKeyTestAndTheCloseBoxUnloads() {
    // Nothing but the title marks this as the key test: "L141" is the text init stored for it.
    WhenShown([](frmKeys& w) {
      QVERIFY(!w.cmdOK[1]->isVisible());
      w.close();
    });
    QCOMPARE(ChooseKey("L141", ""), std::string());
    // The close box, unlike an accepted entry, destroys the kept window, and the pointer to it has
    // to be cleared as well.
    QVERIFY(St().pgp.KeyChooser == nullptr);
  }

  void controlsFollowTheWindowSize() {
    // The model is declared first so that it outlives the window that refers to it.
    KeyChooserModel model;
    model.Load();
    frmKeys w(model);
    w.resize(Px(w, 6000), Px(w, 4000));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Measured from the window as shown, since rounding or the platform may not give exactly 6000
    // by 4000.
    const int W = Twips(w, w.width()), H = Twips(w, w.height());
    // The button's left edge follows the width, about 456 twips at 6000, while its top keeps a
    // fixed distance from the bottom.
    QVERIFY(qAbs(Twips(w, w.cmdOK[0]->x()) - int(0.076 * W)) < 30);
    QVERIFY(qAbs(Twips(w, w.cmdOK[0]->y()) - (H - 336)) < 30);
    QVERIFY(qAbs(Twips(w, w.lstKeys->height()) - (H - 1188)) < 30);
    QVERIFY(Twips(w, w.chkDetails->x()) <= W - 864 + 30);
    QVERIFY(w.chkDetails->geometry().right() < w.width());
    QVERIFY(w.lblKeys->geometry().right() < w.chkDetails->x());
    QCOMPARE(w.cboID->width(), w.lstKeys->width());
    // Far below the minimum, so the width has to stop at kKeyChooserMinWidth.
    w.resize(10, 10);
    QVERIFY(Twips(w, w.width()) >= kKeyChooserMinWidth - 30);
  }
};

QTEST_MAIN(FrmKeysTest)
#include "qt_frm_keys.moc"
