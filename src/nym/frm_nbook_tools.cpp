// The Tools menu of the nym book window.
#include <QMenu>
#include <QMenuBar>

#include "core/qt_window_edge.h"
#include "nym/frm_nbook.h"
#include "nym/nym_tools.h"

namespace zvl {

void frmNBook::BuildToolsMenu() {
  QMenu* tools = menuBar()->addMenu("&Tools");
  tools->setObjectName("mnuTools");
  mnuPGPRing[0] = tools->addAction("&View PGP Keyring", this, [] { ViewPgpKeyring(); });
  mnuPGPRing[1] = tools->addAction("Create PGP &Key", this, [] { CreatePgpKey(); });
  tools->addSeparator();
  mnuExport = tools->addMenu("E&xport Subject");
  mnuExport->setObjectName("mnuExport");
  // k is captured by value, so each action keeps its own number after the loop ends. Captions stay
  // empty until ShowToolsMenu fills them.
  for (int k = 0; k < kExportMenuItems; ++k) {
    mnuExportSub[k] = mnuExport->addAction(
        QString(), this, [this, k] { Edit([this, k] { ExportSubject(model.editor, k); }); });
    mnuExportSub[k]->setCheckable(true);
  }
  // aboutToShow fires before the menu appears, so the entries match the model each time it opens.
  connect(tools, &QMenu::aboutToShow, this, [this] { ShowToolsMenu(); });
}

void frmNBook::ShowToolsMenu() {
  mnuExport->setEnabled(CanExportSubject(model.editor));
  for (int k = 0; k < kExportMenuItems; ++k) {
    const ExportMenuItem& item = model.lists.exportMenu[k];
    QAction* a = mnuExportSub[k];
    a->setText(Q(item.caption));
    // Clicking a checkable action flips its mark by itself; this puts back the state held in the
    // model.
    a->setChecked(item.checked);
    a->setVisible(item.visible);
    a->setEnabled(item.enabled);
  }
}

}  // namespace zvl
