#pragma once
// The Window and Help menus the top-level windows carry. Header only, like qt_window_edge.h.
#include <QMenu>
#include <QMenuBar>
#include <functional>
#include <string>

#include "core/qt_window_edge.h"
#include "core/window_menus.h"

namespace zvl {

// The five program windows (F2 to F6), then the configuration dialogs.
inline QMenu* AddWindowMenu(QMenuBar* bar, QObject* context) {
  QMenu* window = bar->addMenu(QObject::tr("&Window"));
  const char* windows[5] = {"E&xplore\tF2", "&Queue\tF3", "&Log\tF4", "&View Mail\tF5",
                            "&Stats Browser\tF6"};
  for (int i = 0; i < 5; ++i) window->addAction(windows[i], context, [i] { SwitchToWindow(i); });
  window->addSeparator();
  const auto& config = ConfigMenuCaptions();
  for (int i = 0; i < static_cast<int>(config.size()); ++i) {
    const std::string& caption = config[static_cast<std::size_t>(i)];
    if (caption == "-")
      window->addSeparator();
    else
      window->addAction(Q(caption), context, [i] { ShowConfigDialog(i, 0); });
  }
  return window;
}

// The manuals; each opens at the anchor `anchor` gives when the item is chosen (a window
// whose anchor follows its selected tab), in the given form (ShowHelp).
inline QMenu* AddHelpMenu(QMenuBar* bar, QObject* context, std::function<std::string()> anchor,
                          const std::string& form) {
  QMenu* help = bar->addMenu(QObject::tr("&Help"));
  const auto& helps = HelpMenuCaptions();
  for (int i = 0; i < static_cast<int>(helps.size()); ++i) {
    const std::string& caption = helps[static_cast<std::size_t>(i)];
    if (caption.empty()) continue;
    if (caption == "-")
      help->addSeparator();
    else
      help->addAction(Q(caption), context, [i, anchor, form] { ShowHelp(i, anchor(), form); });
  }
  return help;
}

// The manuals; each opens at `anchor` in the given form (ShowHelp).
inline QMenu* AddHelpMenu(QMenuBar* bar, QObject* context, const std::string& anchor,
                          const std::string& form) {
  return AddHelpMenu(bar, context, std::function<std::string()>([anchor] { return anchor; }), form);
}

}  // namespace zvl
