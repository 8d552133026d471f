#pragma once
// The record of one message book window as a model without widgets: the book's cells, the
// chain with its directive texts, the attachments, the message text and every named control's
// value and state. frmBook shows it and forwards edits to it; the book file operations
// (book_file.h), the File menu (book_commands.h) and queueing work on it.
#include <array>
#include <string>
#include <vector>

#include "chain/hop_editor.h"

namespace zvl {

class Printer;

inline constexpr int kBookCells = 51;
// The plain message box holds at most this many characters, a line break counted as two.
inline constexpr std::size_t kPlainBoxLimit = 31035;

using BookCells = std::array<std::string, kBookCells>;

// The length of a UTF-8 text as the plain message box counts it: characters, so a CR LF line
// break is two.
std::size_t PlainBoxLength(const std::string& text);

// The first `limit` characters of a text (counted as PlainBoxLength counts them); a CR LF is
// never cut in two.
std::string PlainBoxCut(const std::string& text, std::size_t limit = kPlainBoxLimit);

// What the window hears from its model: lists to refill, the window to close.
class BookDocumentListener {
 public:
  virtual ~BookDocumentListener() = default;
  // "Remailers", "Profiles" or "" (every kind); the remailer picker is already refilled.
  virtual void RefreshBookLists(const std::string& section) = 0;
  // The File menu's Close and Save and Close; the window runs its own close handling.
  virtual void CloseWindow() = 0;
};

class BookDocument : public HopEditorControls {
 public:
  BookDocument();

  // --- window fields ---
  int slot = -1;
  bool dirty = false;
  int chainType = 0;
  bool statsQuestionAsked = false;  // set by the queueing checks, kept while the window lives
  bool nymConfigMark = false;       // set by the "N" command, cleared by every queueing run
  BookCells BKData;
  BookCells RemDirect;

  // --- the two message boxes; `plainActive` says which one is in use ---
  std::string rtbMessage;
  std::string txtMessage;
  bool plainActive = false;
  std::size_t selStart = 0, selLength = 0;  // in the active box

  // --- named controls ---
  std::vector<std::string> lstAttach{""};
  std::array<std::string, 3> cboTo;
  std::string cboNym, txtSubject, cboNC;
  std::array<std::string, 2> txtHeaders;  // (0) the Message tab's, (1) the Extra tab's copy
  std::array<std::string, 2> cboEncrypt;
  std::string cboArchive, txtArchive, txtWork, txtAttach, txtSplit, cboLatent;
  int cboEncode = 0, cboArcType = 0;
  std::array<int, 2> chkEncrypt{};
  int chkSplit = 0;
  std::array<int, 3> chkQue{};  // Queue, Replay, Preview
  bool extraTabInFront = false;
  bool fraRemEditVisible = false;
  // What a queueing run disables until its end; the Preview button stays enabled.
  std::array<bool, 2> chkQueEnabled{true, true};
  bool tabBookEnabled = true, mnuMessageEnabled = true;
  std::array<bool, 2> fraBookEnabled{true, true};
  int mousePointer = 0;  // 0 default, 11 hourglass, 13 arrow with hourglass
  // The window has gone. A queueing run holds the record and leaves at its next wait.
  bool closed = false;

  // --- states shown by the window ---
  std::string caption, lblStat, lblAttach, lblChains, lblAddRemailer;
  bool lblAttachItalic = false, lblChainsBold = false, lblChainsVisible = false;
  bool cboLatentVisible = true, cboNCVisible = false;
  bool txtSplitEnabled = false, txtArchiveEnabled = false, cmdBrowseArchiveEnabled = false;
  bool cboArchiveInFront = false;
  bool mixmasterColours = false;     // purple chain controls, else teal
  std::array<bool, 2> mnuOption{};   // Show Advanced, Alternate Text Box
  std::array<bool, 4> mnuFileOpt{};  // Auto-Save, Save Replay, Auto-Name, Close On Queue
  std::array<bool, 2> mnuTextEnc{};  // QP, 8-bit
  bool mnuWrapOpt = false, mnuSetSig = false, mnuOverrideSMTP = false, mnuRemixComp = false;
  bool mnuExpire = false, mnuAttSubject = false;
  std::string mnuExpireCaption, mnuRTypeCaption;
  bool mnuRTypeEnabled = false;

  BookDocumentListener* listener = nullptr;
  Printer* printer = nullptr;  // Print Text; none: the File menu says no printer is available

  // The text of the active message box.
  std::string& ActiveText() { return plainActive ? txtMessage : rtbMessage; }
  const std::string& ActiveText() const { return plainActive ? txtMessage : rtbMessage; }
  // Puts `text` in place of the active box's selection and leaves the caret after it (with
  // `select`, the text stays selected); the book is marked changed. In the plain box only what
  // fits its limit goes in, and a text that had to be cut says so (LangText 104).
  void ReplaceSelection(const std::string& text, bool select = false);
  // The book's path, BookPaths(slot); empty before the first activation.
  std::string Path() const;
  int HopCount() const { return static_cast<int>(lstRemailers.size()) - 1; }
  int AttachmentCount() const { return static_cast<int>(lstAttach.size()) - 1; }

  // --- operations that change the record ---
  void RefreshBookState();
  // Refills the remailer picker ("Remailers" or "") and tells the window.
  void RefreshBookLists(const std::string& section);
  void MnuOptionClick(int index);
  void CboArcTypeChange();
  void ChkSplitClick();
  // 0 (OK): writes the open hop editor into its hop and hides it. Other buttons: the window's.
  void CmdRemEditClick(int index);
  // Applies the chain colours, captions and the visibility that follow the chain type.
  void ApplyChainType();
};

}  // namespace zvl
