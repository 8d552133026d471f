// Searching the viewer's pane and the messages of the folder shown.
#include "mailstore/viewer_find.h"

#include "core/state.h"
#include "core/util_text.h"
#include "mailstore/mail_viewer.h"
#include "mailstore/message_display.h"
#include "mailstore/message_import.h"
#include "platform/files.h"

namespace zvl {

std::size_t FindInPane(const std::string& text, const std::string& what, std::size_t from,
                       bool wrap) {
  if (what.empty()) return std::string::npos;
  const std::string haystack = Lower(text), needle = Lower(what);
  // A start past the end skips this search, since selStart + 1 can lie beyond a short text; only
  // the wrapped search can still match then.
  std::size_t pos = from <= haystack.size() ? haystack.find(needle, from) : std::string::npos;
  if (pos == std::string::npos && wrap) pos = haystack.find(needle);
  return pos;
}

namespace {

// Whether a row's file holds the text on one of its lines.
bool FileHolds(const MailViewer& viewer, int position, const std::string& what) {
  const int slot = viewer.lstMail.Row(position).slot;
  // A row whose slot lies outside MailIndex counts as not matching, and the walk goes on.
  if (slot < 0 || slot >= static_cast<int>(viewer.MailIndex.size())) return false;
  const std::string& name = viewer.MailIndex[static_cast<std::size_t>(slot)].FileName;
  const std::size_t dot = name.rfind('.');
  const std::string ext = dot == std::string::npos ? "" : Upper(name.substr(dot + 1));
  if (ext != "ML0" && ext != "ML1" && ext != "TXT") return false;
  std::string bytes;
  if (!ReadFileBytes(St().mailstore.CurrentMailFolder + "/" + name, bytes)) return false;
  const std::string needle = Lower(what);
  // Each line is compared alone, so text that runs across two of them is not found.
  for (const auto& line : ImportLines(bytes))
    if (Lower(line).find(needle) != std::string::npos) return true;
  return false;
}

}  // namespace

bool FindInMessages(MailViewer& viewer, MessageDisplay& display, const std::string& what,
                    std::size_t& selStart) {
  if (viewer.ShownItemIndex != 0 && display.pane.textPageVisible) {
    // The + 1 moves past the match selected now; without it a repeated search would stop at the
    // same place again.
    const std::size_t pos = FindInPane(display.pane.text, what, selStart + 1, false);
    if (pos != std::string::npos) {
      selStart = pos;
      return true;
    }
  }
  const int rows = viewer.lstMail.Count();
  if (rows == 0) return false;
  const int selected = viewer.lstMail.Selected();
  // Rows count from 1: with 5 rows, row 2 selected starts at 3, and row 5 gives 5 % 5 + 1 = 1.
  const int first = selected == 0 ? 1 : selected % rows + 1;
  viewer.Host().BusyPointer(true);
  int position = first;
  bool found = false;
  do {
    if (FileHolds(viewer, position, what)) {
      // A hit in the file is not enough, as the pane may show other text than the file holds. The
      // pane is searched afresh from 0, and without a match there the walk goes on, leaving
      // selStart as it was.
      display.ShowListItem(position);
      const std::size_t pos = display.pane.textPageVisible
                                  ? FindInPane(display.pane.text, what, 0, false)
                                  : std::string::npos;
      if (pos != std::string::npos) {
        selStart = pos;
        found = true;
        break;
      }
    }
    // Wraps from the last row to row 1. The walk ends on reaching `first` again, so the selected
    // row is tried last.
    position = position % rows + 1;
  } while (position != first);
  viewer.Host().BusyPointer(false);
  return found;
}

}  // namespace zvl
