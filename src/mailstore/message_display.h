#pragma once
// Which row the viewer's message pane shows and on which tab: the showing step, the tab
// handler, the Headers and Raw switches with their memory per tab, the reply mode, "Decrypt
// &Now", the Info page, and the previous and next buttons. Plain state the window mirrors.
#include <array>
#include <string>

#include "mailstore/message_pane.h"

namespace zvl {

class MailViewer;

// Tabs of the strip, by position.
namespace tab {
constexpr int Original = 1, Decrypted = 2, Info = 3, Attachments = 4;
}

class MessageDisplay {
 public:
  explicit MessageDisplay(MailViewer& viewer) : viewer_(viewer) {}

  MessagePane pane;
  int tabCount = 3;  // 4 while the shown message has attachments
  int selectedTab = tab::Original;
  bool SuppressEvents = false;
  // The text page's controls.
  bool chkHeaders = false, chkRaw = false;
  bool headersEnabled = true;
  bool switchesVisible = true;  // "Header&s" and "&Raw"
  bool replyVisible = true;     // the reply-mode label and the Reply Via box
  std::string replyLabel = "Reply via:";
  bool decryptNowVisible = false;
  bool attachPageVisible = false;
  int attachSelected = -1;  // the selected row of the attachment list
  // Set when the pane is to take the focus (the window applies the pane-focus rule).
  bool paneFocus = false;
  std::size_t infoSelStart = 0, infoSelLength = 0;  // the selection of the Info page (0-based)
  // True while the Info page waits for the nym registry: the inbox holds its command.
  bool waitingForRegistry = false;

  // Selects a row (1-based; 0 or beyond the last row clears the pane) and shows it.
  void ShowListItem(int position);
  // The showing step for the shown row, whose key has the extension `ext`.
  void ShowingStep(const std::string& ext);
  // The user chose a tab.
  void SelectTab(int position);
  // The tab handler, for the selected tab.
  void TabClick();
  // A click on "Header&s" (box 0) or "&Raw" (box 1), the box already toggled.
  void HeadersRawClick(int box);
  void ReplyLabelClick();
  // Previous (-1) or next (+1); false when there is nowhere to go (the window beeps).
  bool Navigate(int direction);
  // A button released over the list on the row `position` (0: none); only the left button shows.
  void ListMouseUp(int position, bool leftButton);
  // A key released in the list whose current row is `position`.
  void ListKeyUp(int position);
  void ClearPane();
  // The Info page of the shown row.
  std::string InfoText();
  // The tab's cells: Headers, Raw and the reply mode of tab 1, or of tab 2 for any other tab.
  static std::size_t HeadersCell(int tabPosition);
  static std::size_t RawCell(int tabPosition);
  static std::size_t ReplyCell(int tabPosition);

 private:
  void ShowRow(int position);
  void ShowTextTab();
  void ShowInfoTab();
  void RewriteHeaders();
  void Render(const std::string& file, int slot);
  MailViewer& viewer_;
  std::array<std::string, 2> headersMemory_;
};

}  // namespace zvl
