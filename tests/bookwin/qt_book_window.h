#pragma once
// A book window opened offscreen as the program opens one (OpenDocument), on a saved book with
// the given message text, with a fake clipboard and program windows; closed at the end.
#include <QApplication>
#include <QPointer>
#include <string>

#include "bookwin/bookwin_fixture.h"
#include "bookwin/frm_book.h"
#include "core/document_opener.h"
#include "core/main_window.h"
#include "core/window_menus.h"
#include "support/fake_clipboard.h"
#include "support/fake_program_windows.h"

namespace zvl::test {

struct BookWindowOnScreen {
  BookWinFixture fx;
  FakeClipboard clipboard;
  FakeProgramWindows windows;
  QtBookWindows books;
  QPointer<frmBook> w;

  explicit BookWindowOnScreen(const std::string& text,
                              const std::vector<std::pair<int, std::string>>& cells = {}) {
    St().Windows = &windows;
    St().clipboard = &clipboard;
    St().documentWindows = &books;
    LoadMainWindowModel();
    for (int n : {92, 93, 94, 104, 277, 278, 810}) St().LangText[n] = "L" + std::to_string(n);
    if (!OpenDocument(fx.SaveBookFile("t.BK", text, cells), false)) return;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* book = qobject_cast<frmBook*>(top); book && book->isVisible()) w = book;
  }
  ~BookWindowOnScreen() {
    if (w) delete w.data();
    St().Windows = nullptr;
    St().documentWindows = &NullDocumentWindows();
  }
  BookDocument& doc() { return *w->model().doc; }
};

}  // namespace zvl::test
