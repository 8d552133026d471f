#include "mailstore/viewer_reply.h"

#include "core/cnf_cells.h"
#include "core/document_opener.h"
#include "core/language.h"
#include "core/message_box.h"
#include "core/state.h"
#include "core/util.h"
#include "core/window_commands.h"
#include "core/window_menus.h"
#include "mailstore/mail_viewer.h"
#include "mailstore/message_display.h"
#include "mailstore/viewer_files.h"
#include "platform/ui.h"

namespace zvl {

namespace {

constexpr char kCancelEntry[] = "-- Cancel --";
constexpr int kBookKind = 0;

const MailIndexEntry& ShownEntry(const MailViewer& viewer) {
  const auto& row = viewer.lstMail.Row(viewer.ShownItemIndex);
  return viewer.MailIndex.at(static_cast<std::size_t>(row.slot));
}

// The message to answer: with Raw on the file itself (the received one on the Original tab),
// else a temporary copy of the message as shown, all its headers first. Empty (after a box)
// when there is none.
std::string MessageToAnswer(MailViewer& viewer, const MessageDisplay& display) {
  const std::string folder = St().mailstore.CurrentMailFolder;
  if (display.chkRaw) {
    std::string name = ShownEntry(viewer).FileName;
    if (display.selectedTab == tab::Original && Upper(SplitPath(name, 3)) == "ML1")
      name = SplitPath(name, 2) + ".ML0";
    const std::string path = folder + "/" + name;
    const std::string found = SafeDir(path);
    if (found.empty()) {
      MsgBox(Lang(LangId::MessageFileGone) + "\r\r" + path, mb::OKOnly | mb::Critical, "");
      viewer.LoadMessageList(false);
      return {};
    }
    return folder + "/" + found;
  }
  const MessagePane& pane = display.pane;
  const std::size_t body = pane.BodyStart > 0 ? pane.BodyStart - 1 : 0;
  const std::string text = pane.FullHeaderText + "\r\n" +
                           (body < pane.text.size() ? pane.text.substr(body) : "") + "\r\n";
  try {
    return WriteTempFile(text);
  } catch (const std::exception& e) {
    MsgBox(e.what(), mb::OKOnly | mb::Critical, "");
    return {};
  }
}

// The inbox of the open book window in the lowest slot; a new window in slot 0, loading the
// template, when none is open. Null when no window could be had.
DocumentInbox* ReplyWindow(const std::string& templatePath) {
  auto& st = St();
  for (std::size_t slot = 0; slot < st.BookPaths.size(); ++slot)
    if (!st.BookPaths[slot].empty() && st.BookWindows[slot]) return st.BookWindows[slot];
  if (!st.BookPaths[0].empty()) return nullptr;  // slot 0 is taken by a window still opening
  st.BookPaths[0] = templatePath;
  st.documentWindows->Create(kBookKind, 0);
  if (!st.BookWindows[0]) st.BookPaths[0].clear();
  return st.BookWindows[0];
}

}  // namespace

bool ReplyVia(MailViewer& viewer, MessageDisplay& display, const std::string& text, bool typed) {
  std::string name = Trim(text);
  if (typed && !name.empty() && SplitPath(name, 1).find('.') == std::string::npos) name += ".TBK";
  if (name.empty() || name == kCancelEntry || viewer.ShownItemIndex == 0) return true;
  const std::string folder =
      StripTrailingBackslash(St().Cnf[CnfSec::Retrieval][CnfRetrieval::BooksFolder]);
  const std::string found = SafeDir(folder + "/" + name);
  if (found.empty()) {
    MsgBox(Lang(LangId::FileNotFound) + "\r\n" + folder + "/" + name, mb::OKOnly | mb::Critical,
           "");
    viewer.BuildFolderTree(viewer.MailRoot, false);
    return false;
  }
  const std::string templatePath = folder + "/" + found;
  const std::string message = MessageToAnswer(viewer, display);
  if (message.empty()) return true;
  DocumentInbox* inbox = ReplyWindow(templatePath);
  if (!inbox) {
    if (Upper(SplitPath(message, 3)) == "TMJ") DeleteFiles(message);
    return true;
  }
  const bool reply = St().PData[MessageDisplay::ReplyCell(display.selectedTab)] != "False";
  inbox->cboNymTag = templatePath;
  inbox->txtSubjectTag = message;
  inbox->cboNCTag = reply ? "0" : "1";
  inbox->tmrReload.Tag += "LY";
  inbox->tmrReload.SetEnabled(true);
  return true;
}

void OpenMessageBook(MailViewer& viewer, MessageDisplay& display) {
  if (viewer.ShownItemIndex == 0) return;
  const std::string folder = St().mailstore.CurrentMailFolder;
  const std::string found =
      SafeDir(folder + "/" + SplitPath(ShownEntry(viewer).FileName, 2) + ".BK");
  if (!found.empty()) {
    OpenDocument(folder + "/" + found, false);
    return;
  }
  MsgBox(Lang(LangId::FileNotFound), mb::OKOnly, "");
  display.pane.openBookEnabled = false;
}

}  // namespace zvl
