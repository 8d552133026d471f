/*
 * Carries out the explorer's file commands and keeps the address line, the two file lists and the
 * recent list in step. A command joins the selected names to trvFolderTag, asks its questions,
 * works through the files one by one and then raises filRefresh so that the lists are read again.
 * Move, copy and paste share TransferFile, but paste takes its sources from a text clipboard in
 * the window state, not from the selection. A click in one list clears the other, so commands
 * normally see the files of one list.
 */
#include "mainwin/explorer_ops.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/document_opener.h"
#include "core/dos_runner.h"
#include "core/language.h"
#include "core/main_window.h"
#include "core/message_box.h"
#include "core/prompts.h"
#include "core/state.h"
#include "core/util.h"
#include "core/util_date.h"
#include "core/win_services.h"
#include "core/window_commands.h"
#include "mainwin/explorer_tree.h"
#include "mainwin/main_menus.h"
#include "platform/files.h"

namespace zvl {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kRecentLimit = 75;
// Size of the paste line buffer, so its last usable index is 1000.
constexpr std::size_t kClipboardLimit = 1001;

std::string FolderOf(const std::string& path) {
  // Part 0 ends in the separator, which is cut here: "/home/a/x.txt" gives "/home/a". A lone "/"
  // is kept, so a file in the root still has a folder.
  std::string f = SplitPath(path, 0);
  return f.size() > 1 ? f.substr(0, f.size() - 1) : f;
}

// Only files that are neither hidden (a dot-name) nor anything but a plain file count as
// existing, as the explorer's existence test has it.
bool FileExists(const std::string& path) {
  std::string name = SplitPath(path, 1);
  if (name.empty() || name[0] == '.') return false;
  FileInfo info = ExplorerFiles().Stat(path);
  return info.exists && info.isFile;
}

// The selected files of both lists, full paths, list 0 first.
std::vector<std::string> SelectedFiles() {
  std::vector<std::string> out;
  auto* m = Main();
  if (!m) return out;
  for (const auto& list : m->filSelected)
    for (const auto& name : list) out.push_back(JoinPath(m->trvFolderTag, name));
  return out;
}

void RefreshLists() {
  if (auto* m = Main()) {
    // The raised counter marks the shown names as out of date; without it moved or deleted files
    // would stay listed.
    m->filRefresh++;
    m->Changed();
  }
}

bool AskOverwrite(const std::string& target, const std::string& source) {
  // Yes is the default button, so Enter replaces the file; any answer but Yes keeps it.
  return MsgBox(OverwriteQuestionText(target, source),
                mb::YesNo | mb::Question | mb::DefaultButton1,
                Lang(LangId::ConfirmFileReplace)) == mb::Yes;
}

// Moves (copy false) or copies one file to `target`, asking before replacing a file there.
void TransferFile(const std::string& source, const std::string& target, bool copy) {
  bool replace = false;
  if (FileExists(target)) {
    if (!AskOverwrite(target, source)) return;
    replace = true;
  }
  auto& files = ExplorerFiles();
  std::string error;
  // Only a move with nothing in its way uses MoveFile. A move onto an existing file is a replacing
  // copy followed by removal of the source.
  if (!copy && !replace) {
    if (!MoveFile(files, source, target, error)) ErrorBox(error);
    return;
  }
  // A copy never replaces a file it was not allowed to: a hidden file of the same name makes
  // it fail, and a failed copy leaves both files as they were.
  if (!files.CopyFile(source, target, replace, error)) {
    ErrorBox(error);
    return;
  }
  // Reached only after the copy succeeded, so a failed transfer does not cost the source.
  if (!copy) files.RemoveFile(source, error);  // a source that stays is not reported
}

// Move To / Copy To and their Again forms over the selected files.
void MoveOrCopy(bool copy, bool again) {
  auto files = SelectedFiles();
  if (files.empty()) return;
  auto& P = St().PData;
  // A reference into PData, not a copy: what is written to it is what the Again forms find next
  // time.
  std::string& cell = P[copy ? PD::CopyTarget : PD::MoveTarget];
  std::string target = again ? cell : std::string();
  // An Again form with no remembered folder falls through to the question, like the plain form.
  if (target.empty()) {
    // Main() is not null here, because SelectedFiles returns nothing without a main window and
    // that case has already left.
    if (cell.empty()) cell = Main()->trvFolderTag;
    target = ChooseFolder(cell, Lang(copy ? LangId::CopyFiles : LangId::MoveFiles),
                          P[PD::TargetHistory], "");
    if (target.empty()) return;
  }
  // FolderOf gives no trailing separator, so the target must lose its own for the comparison below
  // to hold.
  target = StripTrailingBackslash(target);
  for (const auto& file : files) {
    // The selected files share one folder, so this is met on the first file or not at all, before
    // anything has been moved.
    if (FolderOf(file) == target) {
      MsgBox(Lang(LangId::FilesAlreadyFolder), mb::OKOnly | mb::Information,
             Lang(LangId::SameFolder));
      return;
    }
    TransferFile(file, JoinPath(target, SplitPath(file, 1)), copy);
  }
  RefreshLists();
}

void RenameFiles() {
  // The paths are gathered once, before the first rename, so later files are not affected by what
  // happens to earlier ones.
  for (const auto& file : SelectedFiles()) {
    std::string answer = SplitPath(file, 2);
    // Cancelling, like a blank answer below, skips this file only; the next one is still asked
    // about.
    if (!UserUi().InputBox(Lang(LangId::ConfirmFileReplace) + "\r\r" + file,
                           Lang(LangId::RenameFile), answer))
      continue;
    answer = Trim(answer);
    if (answer.empty()) continue;
    const std::string ext = SplitPath(file, 3);
    // The box offers the name without its extension, so a missing one is put back: "report" for
    // "notes.txt" becomes "report.txt", while "report.md" is taken as typed.
    if (SplitPath(SplitPath(answer, 1), 3).empty() && !ext.empty()) answer += "." + ext;
    // A name, or a path relative to the file's folder, stays beside the file's folder.
    answer = PathInFolder(FolderOf(file), answer);
    std::string error;
    if (!ExplorerFiles().Rename(file, answer, error)) ErrorBox(error);
  }
  RefreshLists();
}

// The set of a file: its book (name + ".BK") and replay files (name + "._*"), names matched
// without regard to case.
void SetFiles(const std::string& file, std::string& book, std::vector<std::string>& replays) {
  const std::string folder = FolderOf(file);
  // For "Mail.txt" the stem is "mail", which finds "MAIL.BK" and "mail._01".
  const std::string stem = Lower(SplitPath(file, 2));
  std::vector<std::string> names;
  std::string error;
  ExplorerFiles().ListFiles(folder, names, error);
  // Fixes the order of the replays, and which book is taken when two names differ only in case:
  // the last in this order.
  std::sort(names.begin(), names.end());
  for (const auto& name : names) {
    if (name.empty() || name[0] == '.') continue;
    std::string lower = Lower(name);
    if (lower == stem + ".bk") book = JoinPath(folder, name);
    // At least one character must follow "._", so "mail._" alone is not a replay file.
    if (lower.size() > stem.size() + 2 && lower.compare(0, stem.size() + 2, stem + "._") == 0)
      replays.push_back(JoinPath(folder, name));
  }
}

void DeleteOrWipe(int index) {
  auto files = SelectedFiles();
  if (files.empty()) return;
  // The indices are those of ClickSelect, 5 to 8. Index 8 is both: it wipes, and it works on sets.
  const bool wipe = index == 7 || index == 8, set = index == 6 || index == 8;
  const std::string verb = Trim(Lang(wipe ? LangId::Wipe : LangId::Delete));
  std::string message = verb;
  if (set) message += " " + Lang(LangId::TheSetOf);
  message += " " + Lang(LangId::SelectedFiles);
  if (index == 8) message += "\r\r[" + Lang(LangId::BookWipedReplayFilesDeleted) + "]";
  // One confirmation covers the whole selection; there is no further question for single files.
  if (MsgBox(message, mb::OKCancel | mb::Question | mb::DefaultButton1,
             Lang(LangId::Confirm) + " " + verb) != mb::OK)
    return;
  std::string error;
  for (const auto& file : files) {
    if (!set) {
      if (wipe) {
        WipeFile(file);
      } else if (!ExplorerFiles().RemoveFile(file, error)) {
        ErrorBox(error);
      }
      continue;
    }
    // The set is the book and the replay files. The selected file goes with them only when it is
    // one of these, as when "mail.bk" itself is selected.
    std::string book;
    std::vector<std::string> replays;
    SetFiles(file, book, replays);
    if (!book.empty()) {
      if (wipe)
        WipeFile(book);
      else
        ExplorerFiles().RemoveFile(book, error);
    }
    // Replay files are deleted plainly even for Wipe Set, as the question has told the user.
    for (const auto& r : replays) ExplorerFiles().RemoveFile(r, error);
  }
  RefreshLists();
}

void ToClipboard(int mode) {
  auto files = SelectedFiles();
  // With nothing selected the earlier clipboard is left as it was.
  if (files.empty()) return;
  auto& w = St().mainwin;
  w.FileClipboard.clear();
  // Mode 1 makes the paste copy and mode 0 makes it move.
  w.FileClipboardMode = mode;
  for (const auto& f : files) w.FileClipboard += f + "\r\n";
}

void PasteFiles() {
  auto& w = St().mainwin;
  if (w.FileClipboard.empty()) return;
  std::vector<std::string> sources;
  std::string text = w.FileClipboard;
  std::vector<std::string> lines(kClipboardLimit);
  // The result is the index of the last line, not a count, hence the "<=" in the loop.
  long last = SplitLines(text, lines, static_cast<long>(kClipboardLimit) - 1, false);
  for (long i = 0; i <= last; ++i) sources.push_back(Trim(lines[static_cast<std::size_t>(i)]));
  if (sources.empty()) return;
  const std::string target = StripTrailingBackslash(Main()->trvFolderTag);
  // Checking the first source is enough, because ToClipboard gathers its files from one folder.
  if (FolderOf(sources[0]) == target) {
    MsgBox(Lang(LangId::FilesAlreadyFolder), mb::OKOnly | mb::Information,
           Lang(LangId::SameFolder));
    return;
  }
  for (const auto& source : sources) {
    // Passes over sources that have gone, such as cut files already pasted once, and blank lines,
    // which have no name.
    if (!FileExists(source)) continue;
    TransferFile(source, JoinPath(target, SplitPath(source, 1)), w.FileClipboardMode == 1);
  }
  RefreshLists();
}

// The command line of a desktop entry's Exec key, empty when it has none.
std::string DesktopExec(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  bool inEntry = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Each group header sets the flag anew, so an Exec key in another group, such as an extra
    // action of the program, is not taken.
    if (!line.empty() && line[0] == '[') inEntry = line == "[Desktop Entry]";
    // The key must open the line, so "TryExec=" does not match; the first match wins.
    if (inEntry && line.rfind("Exec=", 0) == 0) return line.substr(5);
  }
  return {};
}

}  // namespace

std::vector<std::string> ListExplorerFiles(const std::string& folder, const std::string& patterns) {
  std::vector<std::string> names, out;
  std::string error;
  // A folder that cannot be read gives an empty list and no message.
  if (folder.empty() || !ExplorerFiles().ListFiles(folder, names, error)) return out;
  for (auto& n : names)
    if (WildcardListMatch(patterns, n)) out.push_back(std::move(n));
  // Names equal but for case are ordered by their exact spelling, so "README" and "readme" do not
  // change places between two listings.
  std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
    auto la = Lower(a), lb = Lower(b);
    return la != lb ? la < lb : a < b;
  });
  return out;
}

std::string SelectionText(const std::string& folder, const std::vector<std::string>& names) {
  // A single path stays unquoted, so ClickRecent can use the address line's text directly as a
  // path.
  if (names.size() == 1) return JoinPath(folder, names[0]);
  std::string text;
  for (const auto& n : names) text += "\"" + JoinPath(folder, n) + "\" ";
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

void ClickFileList(int list) {
  auto* m = Main();
  auto& w = St().mainwin;
  // The flag keeps out a nested call while the two lists are being changed; it must be cleared on
  // the way out, or later clicks would do nothing.
  if (!m || list < 0 || list > 1 || w.ExplorerClickBusy) return;
  auto i = static_cast<std::size_t>(list);
  w.ExplorerClickBusy = true;
  m->cboRecentText = SelectionText(m->trvFolderTag, m->filSelected[i]);
  // Index 1 - i is the other list. Its selection and current item go, so SelectedFiles and
  // ClickSendTo do not pick up files the user has left.
  m->filSelected[1 - i].clear();
  m->filCurrent[1 - i].clear();
  m->filCurrentSelected[1 - i] = false;
  m->Changed();
  w.ExplorerClickBusy = false;
}

void AddRecentEntry(std::string& entry) {
  auto* m = Main();
  // Cuts at the first closing quote, blank and opening quote: "/a/x" "/a/y" keeps its first part,
  // and the opening quote left over goes in the next step.
  auto cut = entry.find("\" \"");
  if (cut != std::string::npos) entry = entry.substr(0, cut);
  entry.erase(std::remove(entry.begin(), entry.end(), '"'), entry.end());
  // Tested only now, so the caller gets the cleaned entry even without a main window.
  if (!m) return;
  auto& list = m->cboRecentList;
  const std::string lower = Lower(entry);
  // An older spelling of the same entry is dropped first, so the entry moves to the top instead of
  // appearing twice.
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&lower](const std::string& e) { return Lower(e) == lower; }),
             list.end());
  list.insert(list.begin(), entry);
  if (list.size() > kRecentLimit) list.resize(kRecentLimit);
  m->Changed();
}

void ClickRecent() {
  auto* m = Main();
  if (!m) return;
  std::string text = m->cboRecentText;
  if (Trim(text).empty()) return;
  const std::string current = m->trvFolderTag;
  // A text that is not an absolute path or an address is taken inside the current folder.
  const bool relative = text[0] != '/' && text.find(':') == std::string::npos;
  // The text as it stands is tried first, and only then as a folder inside the current one.
  if (!IsDirectory(text) && relative && IsDirectory(JoinPath(current, text)))
    text = JoinPath(current, text);
  if (!IsDirectory(text)) {
    // A copy, because AddRecentEntry changes its argument and text is still needed for opening.
    std::string entry = text;
    AddRecentEntry(entry);
    // Only "http:" in any case goes to the browser command. An "https:" text holds a colon, so it
    // is not relative and reaches OpenDocument unchanged.
    if (Lower(text.substr(0, 5)) == "http:") {
      RunWebCommand(0, text, "");
      return;
    }
    if (relative) text = JoinPath(current, text);
    OpenDocument(text, false);
    return;
  }
  text = PathInFolder(current, text);
  // Folds "/home/a/../b/" to "/home/b/"; the last slash then goes, as node keys have none.
  std::string folder = fs::path(text).lexically_normal().string();
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  ExplorerFillFolderTree(folder, false);
  // Read back from the model, because filling the tree may have settled on another folder than the
  // one asked for.
  std::string entry = m->trvFolderTag;
  AddRecentEntry(entry);
  m->cboRecentText = m->trvFolderTag;
  m->cboRecentSelectAll = true;
  m->Changed();
}

void OpenListFile(int list) {
  auto* m = Main();
  if (!m || list < 0 || list > 1) return;
  const std::string& name = m->filCurrent[static_cast<std::size_t>(list)];
  if (name.empty()) return;
  std::string path = JoinPath(m->trvFolderTag, name);
  // The path joins the recent list only when it could be opened.
  if (OpenDocument(path, false)) {
    AddRecentEntry(path);
  } else {
    MsgBox(Lang(LangId::FileNotFoundOrUnreadable), mb::OKOnly | mb::Critical,
           Lang(LangId::FileNotFound));
  }
}

void ClickOpenWindow() {
  auto* m = Main();
  if (!m) return;
  std::string text = m->cboRecentText;
  if (Trim(text).empty()) {
    ClickOpenMenu();
    return;
  }
  // Unlike ClickRecent, this passes the text as typed, without joining it to the current folder.
  if (OpenDocument(text, true))
    AddRecentEntry(text);
  else
    MsgBox(Lang(LangId::FileNotFoundOrUnreadable), mb::OKOnly | mb::Critical,
           Lang(LangId::FileNotFound));
}

void ClickEditPatterns(int index) {
  auto* m = Main();
  if (!m) return;
  auto& P = St().PData;
  if (index == 0) {
    std::string text;
    for (const auto& e : m->cboPatternList[0]) text += e + "\r\n";
    int asList = 0;
    long height = 0, width = 0;
    std::string result = AskInput("", Lang(LangId::EditPatterns), text, asList, height, width);
    // Cancelling and an emptied text look alike here, and both keep the present patterns; index 1
    // is the way back to the defaults.
    if (result.empty()) return;
    P[PD::ExplorePatterns] = result;
    RefreshMainLists("");
    return;
  }
  // The setting is emptied before the lists are filled again, so that they are built without the
  // user's own patterns.
  P[PD::ExplorePatterns].clear();
  RefreshMainLists("");
  for (std::size_t k = 0; k < 2; ++k) {
    // List 0 takes the first pattern of its choices and list 1 the second; a shorter choice list
    // leaves the text alone.
    if (m->cboPatternList[k].size() > k) m->cboPatternText[k] = m->cboPatternList[k][k];
    ClickPattern(static_cast<int>(k));
  }
}

void ClickSelect(int index) {
  switch (index) {
    case 0: MoveOrCopy(false, false); break;
    case 1: MoveOrCopy(false, true); break;
    case 2: MoveOrCopy(true, false); break;
    case 3: MoveOrCopy(true, true); break;
    case 4: RenameFiles(); break;
    case 5:
    case 6:
    case 7:
    case 8: DeleteOrWipe(index); break;
    case 10: ToClipboard(1); break;
    case 11: ToClipboard(0); break;
    case 12: PasteFiles(); break;
    // Index 9 and other unlisted values do nothing.
    default: break;
  }
}

void ClickSendTo(int index) {
  auto* m = Main();
  if (!m || index < 0 || index >= static_cast<int>(m->mnuSendTo.size())) return;
  const std::string entry = m->mnuSendTo[static_cast<std::size_t>(index)].path;
  std::error_code ec;
  // The error_code form keeps an unreadable entry from throwing; it counts as missing.
  if (entry.empty() || !fs::exists(entry, ec)) return;
  std::string name;
  // One file is sent even when several are selected: the current item of the first list whose
  // current item is selected.
  for (std::size_t k = 0; k < 2 && name.empty(); ++k)
    if (m->filCurrentSelected[k]) name = m->filCurrent[k];
  if (name.empty()) return;
  const std::string file = JoinPath(m->trvFolderTag, name);
  // A folder (or a link to one) takes a copy of the file.
  if (fs::is_directory(entry, ec)) {
    const std::string target = JoinPath(StripTrailingBackslash(entry), name);
    bool replace = false;
    if (FileExists(target)) {
      if (!AskOverwrite(target, file)) return;
      replace = true;
    }
    std::string error;
    if (!ExplorerFiles().CopyFile(file, target, replace, error)) ErrorBox(error);
    return;
  }
  // A program or a desktop entry gets the file as one argument of its own.
  std::vector<std::string> argv;
  if (WildcardMatch("*.desktop", entry)) {
    std::string exec = DesktopExec(entry);
    if (exec.empty()) return;
    argv = ExpandDesktopExec(exec, file);
  } else {
    argv = {entry, file};
  }
  // The list is empty when the Exec line gave no command, and then nothing is started.
  if (!argv.empty()) HandToDesktop(argv);
}

std::string FileDateText(std::int64_t unixSeconds) {
  std::string out;
  FormatDatePattern(DateFromUnix(static_cast<std::time_t>(unixSeconds)), "ddd d mmm yyyy  hh:nn   ",
                    SystemDateNames(), out);
  return out;
}

std::string OverwriteQuestionText(const std::string& target, const std::string& source) {
  FileInfo t = ExplorerFiles().Stat(target), s = ExplorerFiles().Stat(source);
  // The date text ends in blanks, so the size can follow it directly.
  auto sized = [](const FileInfo& f) {
    return FileDateText(f.modified) + std::to_string(f.size) + " " + Lang(LangId::Bytes);
  };
  return target + " " + Lang(LangId::AlreadyExists) + "\r\r" +
         Lang(LangId::AskReplaceExistingFile) + "\r\r" + target + "\r" + sized(t) + "\r\r" +
         Lang(LangId::WithThisOne) + "\r\r" + source + "\r" + sized(s);
}

}  // namespace zvl
