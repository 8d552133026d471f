// The help pages against the program: every menu path a page names (written
// <span class="menu">Menu &gt; Item</span>) is an item of the real menus of the main window, a
// message book window, the viewer, a nym book window or the statistics browser, built offscreen
// and walked through their QActions; every "X menu" a page names is a menu of one of them.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QRegularExpression>
#include <QtTest>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "app/qt_document_windows.h"
#include "core/cnf_cells.h"
#include "core/document_opener.h"
#include "core/language.h"
#include "core/main_window.h"
#include "core/pdata_cells.h"
#include "core/qt_clipboard.h"
#include "core/state.h"
#include "mailstore/frm_viewer.h"
#include "mainwin/frm_main.h"
#include "nym/frm_nbook.h"
#include "platform/files.h"
#include "stats/frm_web.h"
#include "support/fake_program_windows.h"
#include "support/state_fixture.h"

namespace fs = std::filesystem;
using zvl::St;

namespace {

// A caption as a page writes it: no "&" marks, no key after a tab or in brackets, no "...".
QString Plain(QString caption) {
  caption = caption.section('\t', 0, 0);
  if (int bracket = caption.indexOf("  ["); bracket >= 0) caption.truncate(bracket);
  caption.replace("&&", "\x01").remove('&').replace('\x01', '&');
  caption = caption.trimmed();
  while (caption.endsWith('.')) caption.chop(1);
  return caption.trimmed();
}

struct MenuPaths {
  std::set<QString> paths, menus;

  void Walk(QMenu* menu, const QString& prefix) {
    for (QAction* a : menu->actions()) {
      if (a->isSeparator() || Plain(a->text()).isEmpty()) continue;
      const QString path = prefix + " > " + Plain(a->text());
      paths.insert(path);
      if (a->menu()) Walk(a->menu(), path);
    }
  }
  void Add(QWidget* window) {
    QVERIFY(window);
    for (QMenuBar* bar : window->findChildren<QMenuBar*>())
      for (QAction* top : bar->actions()) {
        if (!top->menu()) continue;
        const QString name = Plain(top->text());
        menus.insert(name);
        paths.insert(name);
        Walk(top->menu(), name);
      }
  }
};

QWidget* OpenTopLevel(const char* className) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->inherits(className) && w->isVisible()) return w;
  return nullptr;
}

// The help pages beside the program: the guide, the two volumes of the manual, the
// troubleshooting guide and the remailer reference.
std::vector<fs::path> HelpPages() {
  std::vector<fs::path> pages;
  for (const auto& e : fs::directory_iterator(fs::path(ZVL_SOURCE_DIR) / "data"))
    if (e.path().extension() == ".htm") pages.push_back(e.path());
  std::sort(pages.begin(), pages.end());
  return pages;
}

}  // namespace

class HelpMenusTest : public QObject {
  Q_OBJECT
 private slots:
  void everyMenuPathOfTheHelpPagesIsInTheProgramsMenus() {
    zvl::test::StateFixture fx;
    auto& st = St();
    st.AppDir = fs::path(ZVL_SOURCE_DIR) / "data";
    zvl::LoadLanguageFile();
    const fs::path mail = fx.dir / "Mail", cache = fx.dir / "cache";
    fs::create_directories(mail / "Inbox");
    fs::create_directories(cache);
    st.Cnf[zvl::CnfSec::Retrieval][zvl::CnfRetrieval::MailFolder] = mail.string();
    st.Cnf[zvl::CnfSec::Stats][zvl::CnfStats::CacheFolder] = cache.string();
    st.PData[zvl::PD::WorkFolder] = fx.dir.path().string();
    zvl::test::FakeProgramWindows windows;
    zvl::QtClipboard clipboard;
    zvl::QtDocumentWindows documents;
    st.Windows = &windows;
    st.clipboard = &clipboard;
    st.documentWindows = &documents;
    // Closes the windows opened below, however the test ends.
    struct Closer {
      ~Closer() {
        for (int slot = 0; slot < 10; ++slot) delete zvl::frmNBook::InSlot(slot);
        delete zvl::frmViewer::Window();
        QList<QPointer<QWidget>> books;
        for (QWidget* w : QApplication::topLevelWidgets())
          if (w->inherits("zvl::frmBook")) books << w;
        for (const auto& w : books) delete w.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        St().documentWindows = &zvl::NullDocumentWindows();
        St().Windows = nullptr;
      }
    } closer;
    fx.pump.onPump = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); };
    zvl::LoadMainWindowModel();

    MenuPaths menus;
    auto main = std::make_unique<zvl::frmMain>(*st.main);
    menus.Add(main.get());
    auto web = std::make_unique<zvl::frmWeb>();
    web->LoadWindow();
    menus.Add(web.get());
    zvl::ShowViewerWindow();
    menus.Add(zvl::frmViewer::Window());
    // The books a new user opens first: the shipped message template and nym book.
    fs::copy_file(fs::path(ZVL_SOURCE_DIR) / "data" / "Books" / "Default.TBK",
                  fx.dir / "Default.TBK");
    fs::copy_file(fs::path(ZVL_SOURCE_DIR) / "data" / "Books" / "Nyms" / "Default.NBK",
                  fx.dir / "Default.NBK");
    QVERIFY(zvl::OpenDocument((fx.dir / "Default.TBK").string(), false));
    QTRY_VERIFY(OpenTopLevel("zvl::frmBook"));
    menus.Add(OpenTopLevel("zvl::frmBook"));
    QVERIFY(zvl::OpenDocument((fx.dir / "Default.NBK").string(), false));
    QTRY_VERIFY(OpenTopLevel("zvl::frmNBook"));
    menus.Add(OpenTopLevel("zvl::frmNBook"));

    const QRegularExpression span(R"(<span class="menu">(.*?)</span>)",
                                  QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpression named(R"(\b([A-Z][A-Za-z-]*)\s+menu\b)");
    int found = 0;
    QStringList wrong;  // every fault of every page, so one run names them all
    for (const fs::path& page : HelpPages()) {
      std::string bytes;
      QVERIFY(zvl::ReadFileBytes(page, bytes));
      const QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
      const QString name = QString::fromStdString(page.filename().string()) + ": ";
      for (auto m = span.globalMatch(text); m.hasNext();) {
        QStringList parts = m.next().captured(1).split("&gt;");
        for (QString& p : parts) p = p.simplified();
        const QString path = parts.join(" > ");
        if (!menus.paths.count(path)) wrong << name + "no menu path " + path;
        ++found;
      }
      // A path written outside the notation would escape the check above.
      const QString outside = QString(text).remove(span);
      if (outside.contains("&gt;")) wrong << name + "a \"&gt;\" outside a menu path";
      for (auto m = named.globalMatch(outside); m.hasNext();) {
        const QString menu = m.next().captured(1);
        if (!menus.menus.count(menu)) wrong << name + "no " + menu + " menu";
      }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join("\n")));
    QVERIFY(found >= 20);
  }
};

QTEST_MAIN(HelpMenusTest)
#include "qt_help_menus.moc"
