#pragma once
// The attachment list of the message book window with its path and encoding boxes, the file
// choosers of the Extra page, and the switches of the Options and Message menus that shape how
// the book is packed: Show Attachment In Subject, the two text encodings, Clear Attachments
// and Clear Headers. The window only edits and stores these; queueing acts on them.
#include <string>

namespace zvl {

class BookWindowModel;

// The entries of the encoding box (cboEncode), by list index.
inline constexpr const char* kAttachEncodings[] = {"MIME Auto", "Text Auto", "Text QP",
                                                   "Text 8Bit", "Text HTML", "Text None",
                                                   "Base64",    "UUEncode",  "PGP Conv"};
// The list holds at most this many lines, its empty end line included.
inline constexpr int kAttachListLines = 50;

// An attachment line: a path under 55 characters padded to 60, else the path and five blanks;
// then "Encode: " and the encoding.
std::string AttachmentLine(const std::string& path, const std::string& encoding);
// Reads a line back; false when it holds no "    Encode:".
bool ParseAttachmentLine(const std::string& line, std::string& path, std::string& encoding);

// A line of the list was chosen (m.fields.lstAttachIndex).
void LstAttachClick(BookWindowModel& m);
// cmdAttach: 0 Add, 1 Set, 2 Remove, 3 Clear. False when the click ended early (a missing file
// answered Cancel): the window then leaves the path box as it is.
bool CmdAttachClick(BookWindowModel& m, int index);
// cmdBrowse: 0 the archive's "Browse", 1 the path box's "*".
void CmdBrowseClick(BookWindowModel& m, int index);

// Options, Show Attachment In Subject; Text Encoding 0 quoted-printable, 1 8-bit.
void MnuAttSubjectClick(BookWindowModel& m);
void MnuTextEncClick(BookWindowModel& m, int index);
// Message, Clear: 0 Clear Attachments, 1 Clear Headers.
void MnuMessClearClick(BookWindowModel& m, int index);

}  // namespace zvl
