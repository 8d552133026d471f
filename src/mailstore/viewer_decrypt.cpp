/*
 * Gathers input for decryption from the shown message, the selected rows, the clipboard or a
 * chosen file, and passes retrieval requests to the scheduler. Each source is first turned into a
 * file on disk, either a stored message or a temporary copy, whose path goes to AddToDecryptQueue;
 * RequestDecryptPass then asks for the work. DecryptNow and DecryptSelected make that request
 * themselves, while DecryptClipboard and DecryptChosenFile leave it to their caller, as
 * DecryptMenu shows. Cancelling and the diagnostic switch act through the shared state behind
 * St().
 */
#include "mailstore/viewer_decrypt.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "core/address_helpers.h"
#include "core/language.h"
#include "core/main_window_log.h"
#include "core/message_box.h"
#include "core/pdata_cells.h"
#include "core/state.h"
#include "core/util.h"
#include "core/window_menus.h"
#include "mailstore/mail_viewer.h"
#include "mailstore/message_display.h"
#include "mailstore/viewer_files.h"
#include "mainwin/scheduler.h"
#include "pgp/decrypt_queue.h"
#include "platform/ui.h"

namespace zvl {

namespace {

constexpr char kBeginMessage[] = "-----BEGIN PGP MESSAGE-----";
constexpr char kBeginSigned[] = "-----BEGIN PGP SIGNED MESSAGE-----";
constexpr char kEndMessage[] = "-----END PGP MESSAGE-----";

// The lines of a normalised copy (CRLF line ends); the empty text after the last one is no line.
std::vector<std::string> ReadCrlfLines(const std::string& path) {
  // Binary mode keeps the CR LF pairs intact for the search below.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::system_error(errno, std::generic_category(), path);
  const std::string data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::string> lines;
  std::size_t start = 0;
  // "a\r\nb" gives "a" and "b": the last line has no line end, so it runs to the end of the data,
  // and start then passes the size. "a\r\n" gives only "a", because start equals the size, 3.
  while (start < data.size()) {
    std::size_t end = data.find("\r\n", start);
    if (end == std::string::npos) end = data.size();
    lines.push_back(data.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::string JoinCrlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  return text;
}

// The row's file in the folder shown, for every selected row in list order.
std::vector<std::string> SelectedFiles(const MailViewer& viewer) {
  std::vector<std::string> files;
  // List positions count from 1, while slot is a zero-based index into MailIndex; rows whose slot
  // lies outside it are passed over.
  for (int i = 1; i <= viewer.lstMail.Count(); ++i) {
    const auto& row = viewer.lstMail.Row(i);
    if (!row.selected || row.slot < 0 || row.slot >= static_cast<int>(viewer.MailIndex.size()))
      continue;
    files.push_back(viewer.MailIndex[static_cast<std::size_t>(row.slot)].FileName);
  }
  return files;
}

// A decrypted copy goes into the trash under a new stem, as a move would put it there.
// False (after a box) when it could not; the copy then stays where it is.
bool MoveToTrash(MailViewer& viewer, const std::string& path, const MailFileMover& move,
                 bool& trashMade) {
  const std::string trash = StripTrailingBackslash(viewer.MailRoot) + "/Trash";
  if (!IsDirectory(trash)) {
    if (!EnsureDirectory(trash)) return false;
    // Only ever set here, so one flag can gather the outcome of several calls and tell the caller
    // that the folder tree has changed.
    trashMade = true;
  }
  try {
    move(path, trash + "/" + FreeStem(trash) + ".ML1");
    return true;
  } catch (const std::exception& e) {
    MsgBox(std::string(e.what()) + "\r" + path, mb::OKOnly | mb::Critical, "");
    return false;
  }
}

}  // namespace

void CheckMailEntry(int index) {
  switch (index) {
    case 0: return RequestSchedulerJob(SchedJob::Mail);
    case 1: return RequestSchedulerJob(SchedJob::News);
    // The flag is set before the request, so it is in place whenever the job runs.
    case 2: St().incoming.ForceNewsRetrieval = true; return RequestSchedulerJob(SchedJob::Mail);
    case 3: Windows().AbortConnections(); return;
    default: return;
  }
}

void StatusLabelClick(int index) {
  if (index == 0 || index == 1) CheckMailEntry(index);
}

void DecryptNow(MailViewer& viewer, MessageDisplay& display) {
  display.decryptNowVisible = false;
  const std::string folder = St().mailstore.CurrentMailFolder;
  std::string file;
  // Index 0 means that no list row is shown; then only free text in the pane can be queued, by way
  // of a temporary file, since the queue takes paths.
  if (viewer.ShownItemIndex != 0) {
    const auto& row = viewer.lstMail.Row(viewer.ShownItemIndex);
    file = folder + "/" + viewer.MailIndex.at(static_cast<std::size_t>(row.slot)).FileName;
  } else if (display.pane.tag == "Text") {
    try {
      file = WriteTempFile(display.pane.text);
    } catch (const std::exception& e) {
      MsgBox(e.what(), mb::OKOnly | mb::Critical, "");
      return;
    }
  } else {
    return;
  }
  AddToDecryptQueue(file);
  viewer.LoadMessageList(false);
  RequestDecryptPass();
}

void DecryptSelected(MailViewer& viewer, const MailFileMover& move) {
  const std::string folder = St().mailstore.CurrentMailFolder;
  bool trashMade = false;
  for (const std::string& name : SelectedFiles(viewer)) {
    std::string file = folder + "/" + name;
    if (Upper(SplitPath(name, 3)) == "ML1") {
      // The received file is looked up before anything moves, so a decrypted copy without one
      // stays where it is. With ab.ML1 selected and ab.ML0 present, ab.ML1 goes to the trash and
      // ab.ML0 is queued.
      const std::string received = SafeDir(folder + "/" + SplitPath(name, 2) + ".ML0");
      if (received.empty()) continue;
      // A failed move ends the loop, but files queued before it stay queued and the pass is still
      // requested.
      if (!MoveToTrash(viewer, file, move, trashMade)) break;
      file = folder + "/" + received;
    }
    AddToDecryptQueue(file);
  }
  // A newly made trash folder needs a new tree; otherwise reloading the list is enough.
  if (trashMade)
    viewer.BuildFolderTree(viewer.MailRoot, false);
  else
    viewer.LoadMessageList(false);
  RequestDecryptPass();
}

void DecryptClipboard() {
  // Each line trimmed: a block copied from a mail reader or a web page often carries indents
  // or trailing blanks that would spoil its armour.
  std::string cleaned;
  for (const auto& line : TextLines(St().clipboard->Text())) cleaned += Trim(line) + "\r\n";
  try {
    AddToDecryptQueue(WriteTempFile(cleaned));
  } catch (const std::exception& e) {
    MsgBox(e.what(), mb::OKOnly | mb::Critical, "");
  }
}

bool DecryptChosenFile() {
  auto& last = St().PData[PD::DecryptFileLast];
  const std::string chosen =
      ShowOpenDialog(SplitPath(last, 0), SplitPath(last, 1), Lang(LangId::OpenDocument), 0,
                     "All Files (*.*)|*.*", 1);
  if (chosen.empty()) return false;
  // Remembered before the file is read, so the next dialog opens there even if this attempt fails.
  last = chosen;
  std::string error;
  const std::string copy = NormalizeToTempFile(chosen, error, 0);
  if (copy.empty()) {
    MsgBox(error, mb::OKOnly | mb::Critical, "");
    // True although nothing was queued: false is kept for a cancelled dialog.
    return true;
  }
  std::vector<std::vector<std::string>> parts;
  try {
    parts = PgpMessageParts(ReadCrlfLines(copy));
    // With no block or just one, the copy itself is queued, so this path must return before the
    // copy is deleted below.
    if (parts.size() < 2) {
      AddToDecryptQueue(copy);
      return true;
    }
    // If writing one part fails, the parts already queued stay queued.
    for (const auto& part : parts) AddToDecryptQueue(WriteTempFile(JoinCrlf(part)));
  } catch (const std::exception& e) {
    MsgBox(e.what(), mb::OKOnly | mb::Critical, "");
  }
  // Also reached after an exception, so the unsplit copy does not stay behind.
  DeleteFiles(copy);
  return true;
}

std::string CancelDecryption() {
  EmptyDecryptQueue();
  St().DecryptCancel = true;
  const std::string text = Lang(LangId::DecryptionCancelled);
  St().mainLog->SetViewerStatus(1, text);
  return text;
}

bool ToggleDiagnosticMode() {
  auto& cell = St().PData[PD::DecryptDiagnosticMode];
  // The switch is stored as text, and whatever is not exactly "True" counts as off. An empty cell
  // therefore turns to "True" on the first toggle.
  cell = cell == "True" ? "False" : "True";
  return cell == "True";
}

void DecryptMenu(int index, MailViewer& viewer, const MailFileMover& move) {
  switch (index) {
    case 0: DecryptClipboard(); break;
    case 1:
      if (!DecryptChosenFile()) return;
      break;
    case 2: DecryptSelected(viewer, move); break;
    case 3: CancelDecryption(); break;
    case 4: ToggleDiagnosticMode(); break;
    default: return;
  }
  RequestDecryptPass();
}

std::vector<std::vector<std::string>> PgpMessageParts(const std::vector<std::string>& lines) {
  std::vector<std::vector<std::string>> parts;
  bool inPart = false;
  for (const auto& line : lines) {
    if (!inPart && (line == kBeginMessage || line == kBeginSigned)) {
      parts.emplace_back();
      inPart = true;
    }
    if (!inPart) continue;
    parts.back().push_back(line);
    // Checked after the line is stored, so the END line belongs to its part. Lines after it are
    // dropped until the next BEGIN line.
    if (line == kEndMessage) inPart = false;
  }
  return parts;
}

}  // namespace zvl
