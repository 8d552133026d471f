/*
 * Edits a book's attachment list, where each attachment is one line of text holding both its path
 * and its encoding. AttachmentLine builds such a line from the two boxes and ParseAttachmentLine
 * takes it apart when a line is chosen, so the two must agree on the mark between the parts. The
 * last line is an end line that Set and Remove leave alone. The selection lives in m.fields, while
 * the list, the boxes and the menu switches live in the BookDocument.
 */
#include "bookwin/attachments.h"

#include "bookwin/book_window.h"
#include "bookwin/chain_editor.h"
#include "bookwin/header_fields.h"
#include "core/language.h"
#include "core/message_box.h"
#include "core/prompts.h"
#include "core/state.h"
#include "core/util_file.h"
#include "core/util_text.h"
#include "platform/ui.h"

namespace zvl {

namespace {

constexpr char kEncodeMark[] = "    Encode:";
// Under 55 characters the padding is at least 6 blanks (54 gives 60 - 54), so the four blanks that
// open kEncodeMark are present in short and long lines alike.
constexpr std::size_t kPaddedPath = 60, kLongPath = 55;
constexpr long kHideReadOnly = 4, kFileMustExist = 4096;

const char* Flag(bool on) { return on ? "True" : "False"; }

// Characters of a UTF-8 text, so a path of accented letters is padded as it is shown.
std::size_t PathChars(const std::string& text) {
  std::size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// Gives -1 for a stale index as well as for no selection. It reads m.doc unchecked, so callers
// test that first.
int Selected(const BookWindowModel& m) {
  const int sel = m.fields.lstAttachIndex;
  return sel >= 0 && sel < static_cast<int>(m.doc->lstAttach.size()) ? sel : -1;
}

int EndLine(const BookWindowModel& m) { return static_cast<int>(m.doc->lstAttach.size()) - 1; }

// Set falls back to Add when nothing or the end line is selected, so the end line is never
// overwritten.
void AddOrSet(BookWindowModel& m, bool set, bool& cancelled) {
  BookDocument& d = *m.doc;
  int sel = Selected(m);
  if (sel == EndLine(m)) set = false;
  if (sel < 0) set = false;
  d.txtAttach = Trim(d.txtAttach);
  if (d.txtAttach.empty() || static_cast<int>(d.lstAttach.size()) >= kAttachListLines) return;
  if (SafeDir(d.txtAttach).empty() &&
      MsgBox(Lang(LangId::AskAttachmentFileMissing), mb::OKCancel | mb::Exclamation,
             Lang(LangId::FileNotFound)) == mb::Cancel) {
    cancelled = true;
    return;
  }
  const int encode = d.cboEncode >= 0 && d.cboEncode < 9 ? d.cboEncode : 0;
  const std::string line = AttachmentLine(d.txtAttach, kAttachEncodings[encode]);
  if (sel < 0) {
    m.fields.lstAttachIndex = sel = EndLine(m);
    LstAttachClick(m);
  }
  if (set) {
    d.lstAttach[static_cast<std::size_t>(sel)] = line;
  } else {
    d.lstAttach.insert(d.lstAttach.begin() + sel, line);
    m.fields.lstAttachIndex = sel + 1;  // the selection stays on its line
  }
}

}  // namespace

std::string AttachmentLine(const std::string& path, const std::string& encoding) {
  const std::size_t chars = PathChars(path);
  if (chars < kLongPath)
    return path + std::string(kPaddedPath - chars, ' ') + "Encode: " + encoding;
  return path + "     Encode: " + encoding;
}

bool ParseAttachmentLine(const std::string& line, std::string& path, std::string& encoding) {
  const std::size_t at = line.find(kEncodeMark);
  if (at == std::string::npos) return false;
  path = Trim(line.substr(0, at));
  // The mark is 11 characters long and one blank follows it, so the encoding starts 12 past the
  // place where the mark begins.
  encoding = at + 12 < line.size() ? line.substr(at + 12) : std::string();
  return true;
}

void LstAttachClick(BookWindowModel& m) {
  if (!m.doc) return;
  const int sel = Selected(m);
  if (sel < 0) return;
  BookDocument& d = *m.doc;
  d.dirty = true;
  std::string path, encoding;
  // The empty end line stops here, after the book was already marked dirty, and the boxes keep
  // their text.
  if (!ParseAttachmentLine(d.lstAttach[static_cast<std::size_t>(sel)], path, encoding)) return;
  d.txtAttach = path;
  for (int k = 0; k < 9; ++k)
    if (encoding == kAttachEncodings[k]) d.cboEncode = k;
  d.RefreshBookState();
}

bool CmdAttachClick(BookWindowModel& m, int index) {
  if (!m.doc) return false;
  BookDocument& d = *m.doc;
  switch (index) {
    case 0:
    case 1: {
      bool cancelled = false;
      AddOrSet(m, index == 1, cancelled);
      if (cancelled) return false;
      break;
    }
    case 2:
      // Remove passes over the end line. The selection is dropped afterwards because its index
      // would now name the following line.
      if (const int sel = Selected(m); sel >= 0 && sel != EndLine(m)) {
        d.lstAttach.erase(d.lstAttach.begin() + sel);
        m.fields.lstAttachIndex = -1;
      }
      break;
    case 3:
      // The list is reset to its end line, not to nothing, because Add inserts in front of that
      // line.
      d.lstAttach = {""};
      m.fields.lstAttachIndex = -1;
      d.txtAttach.clear();
      d.cboEncode = 0;
      break;
    default: return false;
  }
  d.RefreshBookState();
  return true;
}

void CmdBrowseClick(BookWindowModel& m, int index) {
  if (!m.doc) return;
  BookDocument& d = *m.doc;
  const bool textFile = d.cboArcType == 5 || d.cboArcType == 6;
  const bool folder = d.cboArcType == 3 || d.cboArcType == 4;
  // Archive types 5 and 6 take a file, 3 and 4 a folder. For other types no chooser opens, result
  // stays empty and the box is untouched.
  std::string* box = index == 1 ? &d.txtAttach : textFile ? &d.txtArchive : &d.cboArchive;
  const std::string start = Trim(*box);
  std::string result;
  if (index == 1 || textFile) {
    // An attachment must exist already, while an archive file may be a new name.
    const long flags = kHideReadOnly | (index == 1 ? kFileMustExist : 0);
    result = ShowOpenDialog(SplitPath(start, 0), SplitPath(start, 1), Lang(LangId::OpenDocument),
                            flags, "All Files (*.*)|*.*", 1);
  } else if (folder) {
    std::string current = start, history;
    result = ChooseFolder(current, Lang(LangId::ChooseArchiveFolder), history, "");
  }
  if (result.empty()) return;
  *box = result;
  d.dirty = true;
}

void MnuAttSubjectClick(BookWindowModel& m) {
  if (!m.doc) return;
  BookDocument& d = *m.doc;
  if (d.mnuAttSubject)
    d.mnuAttSubject = false;
  else
    d.mnuAttSubject = MsgBox(Lang(LangId::AskAttachmentSubject), mb::OKCancel | mb::Question,
                             Lang(LangId::Confirm)) == mb::OK;
  d.BKData[19] = Flag(d.mnuAttSubject);
  d.dirty = true;
}

void MnuTextEncClick(BookWindowModel& m, int index) {
  if (!m.doc || index < 0 || index > 1) return;
  BookDocument& d = *m.doc;
  // Switching one on switches the other off, but both may be off. Clicking 1 while 0 is on stores
  // False in BKData[16] and True in BKData[17].
  const bool on = !d.mnuTextEnc[static_cast<std::size_t>(index)];
  d.mnuTextEnc[static_cast<std::size_t>(index)] = on;
  if (on) d.mnuTextEnc[static_cast<std::size_t>(1 - index)] = false;
  d.BKData[16] = Flag(d.mnuTextEnc[0]);
  d.BKData[17] = Flag(d.mnuTextEnc[1]);
}

void MnuMessClearClick(BookWindowModel& m, int index) {
  if (!m.doc || index < 0 || index > 1) return;
  if (m.doc->fraRemEditVisible) CmdRemEditClick(m, 0);
  if (index == 0) {
    CmdAttachClick(m, 3);
  } else {
    m.doc->RefreshBookState();
    CmdHeaderClearClick(m);
    m.doc->RefreshBookState();
  }
  m.doc->dirty = true;
}

}  // namespace zvl
