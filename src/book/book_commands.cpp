/*
 * Carries out the disk menu of a book window. MnuDiskClick picks a handler by index; the handler
 * asks for a path where it needs one, works on the BookDocument and reports through doc.lblStat or
 * a message box. The windows share the ten entries of St().BookPaths: SetPath records the path of
 * a window's slot there, and HeldElsewhere stops Save As and Name As from taking a path another
 * slot holds. A template is opened under a .BK name, so that a later plain save does not go to the
 * template.
 */
#include "book/book_commands.h"

#include <cerrno>
#include <cstring>

#include "book/book_file.h"
#include "core/language.h"
#include "core/message_box.h"
#include "core/state.h"
#include "core/util_file.h"
#include "core/util_text.h"
#include "platform/files.h"
#include "platform/printer.h"
#include "platform/ui.h"

namespace zvl {

namespace {

constexpr char kOpenBooksFilter[] = "Message Books (*.BK; *.TBK)|*.BK;*.TBK|All Files (*.*)|*.*";
constexpr char kSaveBooksFilter[] =
    "Message Book (*.BK)|*.BK|Template (*.TBK)|*.TBK|All Files (*.*)|*.*";
constexpr char kTextFilter[] = "All Files (*.*)|*.*";
// The value 2 is a bit not yet set in kSaveFlags, so adding it works like an OR: 34820 becomes
// 34822.
constexpr long kOpenFlags = 4100, kSaveFlags = 34820, kOverwritePrompt = 2;

bool Option(CnfBooks::Item item) { return SafeVal(St().Cnf[CnfSec::Books][item]) == 1; }

std::string Extension(const std::string& path) { return Lower(SplitPath(path, 3)); }

std::string BookTwin(const std::string& templatePath) {
  return SplitPath(templatePath, 0) + SplitPath(templatePath, 2) + ".BK";
}

// A slot outside 0 to 9 is ignored, which keeps the write inside the table.
void SetPath(BookDocument& doc, const std::string& path) {
  if (doc.slot >= 0 && doc.slot < 10) St().BookPaths[static_cast<std::size_t>(doc.slot)] = path;
}

// Whether another window slot holds the path (letter case ignored).
bool HeldElsewhere(const BookDocument& doc, const std::string& path) {
  for (int s = 0; s < 10; ++s)
    if (s != doc.slot && !path.empty() &&
        Lower(St().BookPaths[static_cast<std::size_t>(s)]) == Lower(path))
      return true;
  return false;
}

void Open(BookDocument& doc) {
  // The prompt comes before the dialog, so Cancel there leaves the book as it is and no file is
  // asked for.
  if (!SavePrompt(doc)) return;
  std::string chosen = ShowOpenDialog(SplitPath(doc.Path(), 0), "", Lang(LangId::OpenDocument),
                                      kOpenFlags, kOpenBooksFilter, 1);
  if (!chosen.empty()) OpenBook(doc, chosen);
}

void ReOpen(BookDocument& doc) {
  std::string path = doc.Path();
  if (SafeDir(path).empty()) {
    MsgBox(Lang(LangId::FileNotFound) + "\r" + path, mb::OKOnly | mb::Critical,
           Lang(LangId::FileNotFound));
    return;
  }
  // With the option off or the book unchanged, the reload starts without a question.
  if (Option(CnfBooks::PromptToSave) && doc.dirty &&
      MsgBox(Lang(LangId::AskReloadBook), mb::OKCancel | mb::Question, path) == mb::Cancel)
    return;
  ReadBook(doc, path);
}

void SaveAs(BookDocument& doc, bool asTemplate) {
  std::string path = doc.Path(), ext = Extension(path);
  // The filter index counts from 1 in kSaveBooksFilter. A path ending in .bk or .tbk gets 1 and a
  // suggested name without extension; any other ending gets 3 and keeps its full name, so that the
  // extension is not lost.
  int filterIndex = asTemplate ? 2 : (ext == "bk" || ext == "tbk") ? 1 : 3;
  std::string suggested = SplitPath(path, filterIndex == 3 ? 1 : 2);
  long flags = kSaveFlags + (Option(CnfBooks::ConfirmBookOverwrite) ? kOverwritePrompt : 0);
  std::string chosen = ShowSaveDialog(SplitPath(path, 0), suggested, Lang(LangId::SaveMessageBook),
                                      flags, kSaveBooksFilter, filterIndex);
  if (chosen.empty()) return;
  bool isTemplate = Extension(chosen) == "tbk";
  // Saving to a.tbk leaves the window on a.BK, so the check below tests the book path and not the
  // template's.
  std::string newPath = isTemplate ? BookTwin(chosen) : chosen;
  if (HeldElsewhere(doc, newPath)) {
    MsgBox(Lang(LangId::BookOpenAnotherWindow), mb::OKOnly | mb::Critical, Lang(LangId::Error));
    return;
  }
  bool saved = SaveBook(doc, chosen, 0);
  SetPath(doc, newPath);
  // A failed save keeps its own status text.
  if (saved)
    doc.lblStat = Lang(isTemplate ? LangId::TemplateSaved : LangId::BookSaved) + " " + chosen;
  doc.RefreshBookState();
}

void Rename(BookDocument& doc, const std::string& path) {
  SetPath(doc, path);
  doc.lblStat = Lang(LangId::BookNamed) + " " + path;
  // Only the name changes here and nothing is written to disk; marking the book dirty lets
  // SavePrompt ask about it later.
  doc.dirty = true;
  doc.RefreshBookState();
}

void NameAs(BookDocument& doc) {
  std::string path = doc.Path();
  std::string answer = Extension(path) == "bk" ? SplitPath(path, 2) : SplitPath(path, 1);
  if (!UserUi().InputBox(Lang(LangId::EnterNewNameMessageBook), Lang(LangId::NameMessageBook),
                         answer))
    return;
  answer = Trim(answer);
  if (answer.empty()) return;
  if (Extension(answer) == "tbk") {
    MsgBox(Lang(LangId::TemplateNameCannotNameMessage), mb::OKOnly | mb::Critical,
           Lang(LangId::Error));
    return;
  }
  // Completes the answer before the comparison, since HeldElsewhere compares whole paths. With
  // /books/a.BK open, the answer "b" becomes "b.BK" and then "/books/b.BK"; an answer containing a
  // slash keeps its own folder.
  if (SplitPath(answer, 3).empty()) answer += ".BK";
  if (answer.find('/') == std::string::npos) answer = SplitPath(path, 0) + answer;
  if (HeldElsewhere(doc, answer)) {
    MsgBox(Lang(LangId::BookOpenAnotherWindow), mb::OKOnly | mb::Critical, Lang(LangId::Error));
    return;
  }
  Rename(doc, answer);
}

void LoadText(BookDocument& doc, bool replace) {
  std::string& last = St().PData[PD::LastTextFile];
  std::string chosen = ShowOpenDialog(SplitPath(last, 0), SplitPath(last, 1),
                                      Lang(LangId::OpenDocument), kOpenFlags, kTextFilter, 1);
  if (chosen.empty()) return;
  if (replace) {
    doc.ActiveText().clear();
    doc.selStart = doc.selLength = 0;
  }
  std::string error;
  if (!LoadTextFile(doc, chosen, error)) {
    ErrorBox(error);
    return;
  }
  last = chosen;
}

void SaveTextAs(BookDocument& doc) {
  std::string& last = St().PData[PD::LastTextFile];
  long flags = kSaveFlags + (Option(CnfBooks::ConfirmTextOverwrite) ? kOverwritePrompt : 0);
  std::string chosen = ShowSaveDialog(SplitPath(last, 0), SplitPath(last, 1),
                                      Lang(LangId::SaveText), flags, kTextFilter, 1);
  if (chosen.empty()) return;
  std::string error;
  if (!WriteFileAtomic(chosen, doc.ActiveText(), &error, 0600)) {
    ErrorBox(error);
    return;
  }
  doc.lblStat = Lang(LangId::Saved) + " " + chosen;
  // Reached only after a successful write, so the next dialog starts from a file that worked; last
  // is a reference, so this changes the program data itself.
  last = chosen;
}

void PrintText(BookDocument& doc) {
  const std::string& text = doc.ActiveText();
  std::string part = text;
  // The start is checked because substr throws when it lies beyond the end; a length that runs too
  // far is simply cut. Without a usable selection the whole text is printed.
  if (doc.selLength > 0 && doc.selStart < text.size())
    part = text.substr(doc.selStart, doc.selLength);
  if (!doc.printer || !doc.printer->Available()) return ErrorBox(Lang(LangId::NoPrinterAvailable));
  std::string error;
  if (!doc.printer->PrintText(part, SplitPath(doc.Path(), 1), &error)) ErrorBox(error);
}

void CloseWindow(BookDocument& doc) {
  if (doc.listener) doc.listener->CloseWindow();
}

}  // namespace

// While changes are unsaved and the option asks for it: Yes saves (and asks again while the
// book is still changed), No goes on, Cancel gives false.
bool SavePrompt(BookDocument& doc) {
  while (Option(CnfBooks::PromptToSave) && doc.dirty) {
    int answer =
        MsgBox(Lang(LangId::AskSaveBookChanges), mb::YesNoCancel | mb::Question, doc.Path());
    if (answer == mb::Cancel) return false;
    if (answer == mb::No) return true;
    // The result is not looked at: the loop goes by doc.dirty, which is still set if the save did
    // not clear it.
    SaveBook(doc, doc.Path(), 0);
  }
  return true;
}

void MnuDiskClick(BookDocument& doc, int index) {
  // Runs before every command, so the command sees the document as that click leaves it.
  if (doc.fraRemEditVisible) doc.CmdRemEditClick(0);
  switch (index) {
    case disk::Open: Open(doc); break;
    case disk::ReOpen: ReOpen(doc); break;
    case disk::Save: SaveBook(doc, doc.Path(), 0); break;
    case disk::SaveAs: SaveAs(doc, false); break;
    case disk::SaveAsTemplate: SaveAs(doc, true); break;
    case disk::NameAs: NameAs(doc); break;
    case disk::AutoName: Rename(doc, NextFreeBookName(doc.Path())); break;
    case disk::LoadText: LoadText(doc, true); break;
    case disk::InsertText: LoadText(doc, false); break;
    case disk::SaveTextAs: SaveTextAs(doc); break;
    case disk::PrintText: PrintText(doc); break;
    case disk::Close: CloseWindow(doc); break;
    case disk::SaveAndClose:
      SaveBook(doc, doc.Path(), 0);
      CloseWindow(doc);
      break;
    default: break;
  }
}

bool OpenBook(BookDocument& doc, const std::string& path) {
  std::string old = doc.Path();
  // The path is set before reading and put back if ReadBook fails, so the window keeps its former
  // name.
  SetPath(doc, path);
  if (!ReadBook(doc, path)) {
    SetPath(doc, old);
    doc.RefreshBookState();
    return false;
  }
  if (Extension(path) == "tbk") {
    // BKData is filled by the ReadBook above, so this choice cannot be made earlier. "True" in
    // entry 13 picks a name not yet on disk; otherwise x.tbk opens as x.BK, even if that file
    // exists.
    std::string bookPath = doc.BKData[13] == "True" ? NextFreeBookName(path) : BookTwin(path);
    SetPath(doc, bookPath);
    doc.lblStat = path + " " + Lang(LangId::OpenedAs) + " " + SplitPath(bookPath, 1);
  }
  doc.RefreshBookState();
  return true;
}

bool LoadTextFile(BookDocument& doc, const std::string& path, std::string& error) {
  std::string bytes;
  if (!ReadFileBytes(path, bytes)) {
    // An errno of 0 would give a text that reads like success, so EIO stands in for it.
    error = path + ": " + std::strerror(errno ? errno : EIO);
    return false;
  }
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == '\r' || c == '\n') {
      // Skips the second half of a CR LF pair so that it counts as one break: "a\r\nb\nc\r" gets
      // three breaks, each written as CR LF.
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      text += "\r\n";
    } else {
      text += c;
    }
  }
  doc.ReplaceSelection(text);
  return true;
}

std::string NextFreeBookName(const std::string& path) {
  std::string folder = SplitPath(path, 0), ext = SplitPath(path, 3);
  if (ext.empty() || Lower(ext) == "tbk") ext = "BK";
  std::string stem = Trim(SplitPath(path, 2));
  if (stem.empty()) stem = "book";
  while (!stem.empty() && stem.back() >= '0' && stem.back() <= '9') stem.pop_back();
  // A name made only of digits, such as 2024.BK, is empty by now and would leave back() without a
  // character to read.
  if (stem.empty()) stem = "book";
  if (stem.back() != '_') stem += '_';
  for (int n = 0; n <= 99999; ++n) {
    std::string name;
    if (n == 0)
      name = stem.substr(0, stem.size() - 1);
    else if (n < 10)
      name = stem + "0" + std::to_string(n);
    else
      name = stem + std::to_string(n);
    std::string candidate = folder + name + "." + ext;
    if (SafeDir(candidate, attr::Normal).empty()) return candidate;
  }
  return path;
}

}  // namespace zvl
