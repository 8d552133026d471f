// The viewer's file, clipboard and folder commands.
#include "mailstore/viewer_file_cmds.h"

#include <filesystem>

#include "core/codecs.h"
#include "core/language.h"
#include "core/message_box.h"
#include "core/message_file.h"
#include "core/state.h"
#include "core/util_file.h"
#include "core/util_text.h"
#include "mailstore/mail_viewer.h"
#include "mailstore/message_display.h"
#include "mailstore/message_import.h"
#include "platform/files.h"

namespace zvl {

namespace fs = std::filesystem;

namespace {

constexpr long kOpenFlags = 4100, kViewerSaveFlags = 34820, kAskReplace = 2;
constexpr char kAllFiles[] = "All Files (*.*)|*.*";
constexpr char kTextFiles[] = "All Files (*.*)|*.*|Text File (*.TXT)|*.TXT";

struct CommandFailure {
  std::string error;
};

void Critical(const std::string& text) { MsgBox(text, mb::Critical, Lang(LangId::Error)); }

void WriteWhole(const std::string& path, const std::string& bytes) {
  std::string error;
  if (!WriteFileAtomic(path, bytes, &error, 0600)) throw CommandFailure{error};
}

void Append(const std::string& path, const std::string& bytes) {
  std::string error;
  if (!AppendToFile(path, bytes, error)) throw CommandFailure{error};
}

std::string ReadWholeFile(const std::string& path) {
  std::string bytes;
  if (!ReadFileBytes(path, bytes)) throw CommandFailure{"Cannot read " + path};
  return bytes;
}

// A save dialog that opens where the remembered path points.
std::string AskSavePath(const std::string& remembered, int title, bool askReplace,
                        const char* filter) {
  return ShowSaveDialog(SplitPath(remembered, 0), SplitPath(remembered, 1), Lang(title),
                        kViewerSaveFlags + (askReplace ? kAskReplace : 0), filter, 1);
}

// Every line end (CR LF, a lone CR, a lone LF) as LF, the way the pane gives its text back.
std::string LfLines(const std::string& text) {
  return ReplaceAll(ReplaceAll(text, "\r\n", "\n"), "\r", "\n");
}

// What "Raw" writes back: the file's own bytes while the pane still shows them (whatever the
// pane did to the line ends); an edited text with CR LF line ends in the file's own character
// set, so a Latin-1 message stays Latin-1.
std::string RawPaneBytes(const MessagePane& pane) {
  const std::string edited = LfLines(pane.text);
  if (edited == LfLines(DisplayText(pane.rawBytes))) return pane.rawBytes;
  const std::string crlf = ReplaceAll(edited, "\n", "\r\n");
  if (pane.rawCharset == "UTF-8") return crlf;
  if (pane.rawCharset == "ISO-8859-1") return Utf8ToLatin1(crlf);
  return ToOutgoingCharset(crlf).bytes;
}

}  // namespace

std::string ShownMessageFile(const MailViewer& viewer, const MessageDisplay& display) {
  const int shown = viewer.ShownItemIndex;
  if (shown < 1 || shown > viewer.lstMail.Count() || !display.pane.textPageVisible) return {};
  if (display.selectedTab != 1 && display.selectedTab != 2) return {};
  const int slot = viewer.lstMail.Row(shown).slot;
  if (slot < 0 || slot >= static_cast<int>(viewer.MailIndex.size())) return {};
  std::string name = viewer.MailIndex[static_cast<std::size_t>(slot)].FileName;
  if (display.selectedTab == 1 && Upper(SplitPath(name, 3)) == "ML1")
    name = name.substr(0, name.size() - 3) + "ML0";
  return CurrentMailFolder() + "/" + name;
}

void SaveShownMessage(MailViewer& viewer, MessageDisplay& display, bool saveAs) {
  const std::string source = ShownMessageFile(viewer, display);
  if (source.empty() || (!saveAs && !display.chkRaw)) return;
  try {
    std::string target = source;
    if (saveAs) {
      target =
          ShowSaveDialog(CurrentMailFolder(), SplitPath(source, 1), Lang(LangId::SaveMessageAs),
                         kViewerSaveFlags + kAskReplace, kTextFiles, 1);
      if (target.empty()) return;
    }
    if (display.chkRaw) {
      WriteWhole(target, RawPaneBytes(display.pane));
    } else {
      std::string bytes;
      if (!ReadFileBytes(source, bytes)) {
        Critical(Lang(LangId::MessageFileGone));
        viewer.LoadMessageList(false);
        return;
      }
      WriteWhole(target, bytes);
    }
  } catch (const CommandFailure& f) {
    Critical(f.error);
  }
  viewer.LoadMessageList(false);
}

void SaveSelectedMessages(MailViewer& viewer, bool append) {
  std::vector<std::string> names;
  for (int pos = 1; pos <= viewer.lstMail.Count(); ++pos) {
    const MailListRow& row = viewer.lstMail.Row(pos);
    if (row.selected && row.slot >= 0 && row.slot < static_cast<int>(viewer.MailIndex.size()))
      names.push_back(viewer.MailIndex[static_cast<std::size_t>(row.slot)].FileName);
  }
  if (names.empty()) return;
  auto& remembered = St().PData[PD::SavedMessagesPath];
  const std::string path = AskSavePath(
      remembered, append ? LangId::AppendSelectedTo : LangId::SaveSelectedAs, !append, kTextFiles);
  if (path.empty()) return;
  remembered = path;
  viewer.Host().BusyPointer(true);
  try {
    std::string out;
    for (const auto& name : names) {
      for (const auto& line : ImportLines(ReadWholeFile(CurrentMailFolder() + "/" + name)))
        out += line + "\r\n";
      out += "\r\n\r\n\r\n";
    }
    // Written whole or not at all: a failed save leaves the old file, a failed append cuts
    // the file back to its old length.
    if (append)
      Append(path, out);
    else
      WriteWhole(path, out);
  } catch (const CommandFailure& f) {
    Critical(Lang(LangId::SaveSelectedFailed) + "\r" + f.error);
  }
  viewer.LoadMessageList(false);
  viewer.Host().BusyPointer(false);
}

void CopyShownMessage(MailViewer& viewer, MessageDisplay& display) {
  const std::string file = ShownMessageFile(viewer, display);
  if (file.empty()) return;
  std::string text = display.pane.text;
  if (!display.chkRaw && !ReadFileBytes(file, text)) {
    Critical(Lang(LangId::MessageFileGone));
    viewer.LoadMessageList(false);
    return;
  }
  St().clipboard->SetText(text);
}

void ClipboardFileCommand(int item) {
  auto& remembered = St().PData[PD::LastTextFile];
  try {
    if (item == 0) {
      const std::string path = ShowOpenDialog(SplitPath(remembered, 0), SplitPath(remembered, 1),
                                              Lang(LangId::OpenDocument), kOpenFlags, kAllFiles, 1);
      if (path.empty()) return;
      remembered = path;
      St().clipboard->SetText(ReadWholeFile(path));
      return;
    }
    const std::string path = AskSavePath(remembered, LangId::SaveText, item == 1, kAllFiles);
    if (path.empty()) return;
    const std::string text = St().clipboard->Text();
    if (item == 1)
      WriteWhole(path, text);
    else
      Append(path, text);
    remembered = path;
  } catch (const CommandFailure& f) {
    Critical(f.error);
  }
}

namespace {

// A folder name typed by the user: a bare name (or a relative path) lies below the mail root,
// an absolute path stands as it is.
std::string CompleteFolder(const MailViewer& viewer, const std::string& answer) {
  const std::string a = StripTrailingBackslash(answer);
  return a.front() == '/' ? a : viewer.MailRoot + "/" + a;
}

bool IsProtected(const std::string& folder) {
  const std::string root =
      StripTrailingBackslash(St().Cnf[CnfSec::Retrieval][CnfRetrieval::MailFolder]);
  for (const char* name : {"/Inbox", "/Multi", "/Trash"})
    if (Upper(folder) == Upper(root + name)) return true;
  return false;
}

void MakeFolder(const std::string& path) {
  std::error_code ec;
  if (fs::exists(path, ec)) throw CommandFailure{"The folder already exists: " + path};
  fs::create_directories(path, ec);
  if (ec) throw CommandFailure{ec.message() + ": " + path};
}

void RenameFolder(const std::string& from, const std::string& to) {
  std::error_code ec;
  if (fs::exists(to, ec)) throw CommandFailure{"The folder already exists: " + to};
  fs::rename(from, to, ec);
  if (ec) throw CommandFailure{ec.message() + ": " + to};
}

// The folder is removed only when nothing but its index files is in it; a refused delete
// leaves the index files and with them the new-message marks.
bool DeleteFolder(const std::string& folder) {
  for (const auto& entry : fs::directory_iterator(folder))
    if (!WildcardMatch("ZVL*.IDX", entry.path().filename().string()) || !entry.is_regular_file()) {
      MsgBox(Lang(LangId::FolderStillHoldsFilesRemove), mb::Information, Lang(LangId::ProgramName));
      return false;
    }
  DeleteFiles(folder + "/ZVL*.IDX");
  std::error_code ec;
  fs::remove(folder, ec);
  if (ec) throw CommandFailure{ec.message() + ": " + folder};
  return true;
}

}  // namespace

void FolderCommand(MailViewer& viewer, int item) {
  if (item != 0 && IsProtected(CurrentMailFolder())) {
    MsgBox(Lang(LangId::ProtectedFolder), mb::Information, Lang(LangId::ProgramName));
    return;
  }
  try {
    if (item == 0) {
      std::string answer = CurrentMailFolder() + "/NewFolder";
      if (St().ui->InputBox(Lang(LangId::FolderName) + ":", Lang(LangId::NewMailFolder), answer) &&
          !Trim(answer).empty())
        MakeFolder(CompleteFolder(viewer, answer));
    } else if (item == 1) {
      const std::string from = CurrentMailFolder();
      std::string answer = from;
      const bool ok =
          St().ui->InputBox(Lang(LangId::NewFolderName) + ":", Lang(LangId::RenameFolder), answer);
      CurrentMailFolder() = viewer.MailRoot + "/Inbox";
      if (ok && !Trim(answer).empty()) RenameFolder(from, CompleteFolder(viewer, answer));
    } else if (item == 2) {
      if (!DeleteFolder(CurrentMailFolder())) return;
      CurrentMailFolder() = viewer.MailRoot + "/Inbox";
    }
  } catch (const CommandFailure& f) {
    Critical(f.error);
  } catch (const std::exception& e) {
    Critical(e.what());
  }
  // After a rename or delete the view is on another folder: its list is read afresh.
  viewer.BuildFolderTree(viewer.MailRoot, item != 0);
}

}  // namespace zvl
