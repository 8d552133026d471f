#pragma once
// The nym book window as a model without widgets: the book it holds, the Reply-Blocks tab
// (the shown block, its hop list with HopDirectives, the quick directive controls, the
// directive editor), the block clipboard and clear commands, the account-action boxes, the
// Options menu and the passphrase generator. frmNBook shows these fields and forwards the
// user's edits to the operations below; nothing here opens a window (questions go to Ui).
#include <array>
#include <string>

#include "chain/hop_editor.h"
#include "nym/entropy_pool.h"
#include "nym/nym_book.h"

namespace zvl {

inline constexpr int kNymHopListMax = 51;  // the nym server, 49 remailer hops, the empty line
inline constexpr char kNymServerHop[] = "Nym-Server";
inline constexpr char kEmptyFinalHeaders[] = "Subject: \r\nNewsgroups: \r\n";
inline constexpr int kPassphraseClearSeconds = 60;

// The Options menu items that carry a check, by their NKData cell.
namespace NymOption {
enum Item : int { ShowAdvanced = 0, UpdateRegistry = 1, UpdateLog = 2, RemixCompliant = 4 };
}
// The top tabs of the window.
namespace NymTab {
enum Tab : int { Account = 0, ReplyBlocks = 1, Notes = 2, Log = 3 };
}

// The window side the model needs while it runs: handling pending events during the Replace
// Passphrases wait and the secret clipboard. The window implements it; tests script it.
class NymEditorHost {
 public:
  virtual ~NymEditorHost() = default;
  // Handles pending window events once (mouse moves and keys may feed the pool meanwhile).
  virtual void PumpEvents() = 0;
  // Puts passphrase records on the clipboard marked as secret; the host clears them after
  // kPassphraseClearSeconds when the clipboard still holds them.
  virtual void SetSecretClipboard(const std::string& text) = 0;
};

class NymEditor : public HopEditorControls {
 public:
  NymEditor();

  NymBook book;
  NymEditorHost* host = nullptr;

  // --- block fields ---
  int CurrentBlock = 1;
  std::array<std::string, kNymHops> HopDirectives{};
  bool FillingControls = false;
  std::array<std::string, kNymBlocks> tabRBCaption{}, tabRBTag{};
  int tabNym = NymTab::Account;

  // --- block controls ---
  int chkActive = 0;
  std::string cboFolder, txtProb, cboToHead, cboTo, txtXHeaders, cboMaxSize, cboMaxCount;
  bool optDecryptFile = false;
  std::string lblBlock;
  std::string cboLatent, txtPass, cboInflate, cboRandHop, cboRemailerText, cboHeaders2;
  std::array<int, 3> chkTo{};
  std::string lblEncryptKey = "Encrypt-Key:";
  bool fraRemEditVisible = false;

  // --- account tab, options ---
  std::string cboUserID, txtName, txtNymComm, cboMaxDate;
  std::array<int, 7> chkNymComm{};
  std::array<int, 3> chkAccount{};
  std::array<bool, 3> chkAccountEnabled{true, true, true};
  int chkUpRB = 0;
  bool chkUpRBEnabled = true;
  std::array<bool, 5> mnuOption{};

  // --- status line and passphrase generator ---
  std::string lblStat;
  bool progressVisible = false;
  int progressValue = 0;
  bool keyPreview = true;  // the collecting switch
  bool cmdRandomEnabled = true;
  int PassphraseWait = 0;
  EntropyPool pool;

  // The default directives of a new hop: NKData(7), or "Anon-To: $next" CR LF when empty.
  std::string DefaultDirectives() const;
  int LastLine() const { return static_cast<int>(lstRemailers.size()) - 1; }
  bool AdvancedShown() const { return mnuOption[NymOption::ShowAdvanced]; }

  // --- showing and storing ---
  void LoadBlockControls();
  void SaveBlockControls();
  void ClearNymBookData();
  void TabRBBeforeClick();
  void TabRBClick(int block);
  void TabNymClick(int tab);
  void ShowActiveBlockCount();
  void ChkActiveClick();
  void ChkUpRBClick();
  void LblStatClick();

  // --- hops ---
  void SelectHop(int index);
  void SetHopDirective(const std::string& name, const std::string& value);
  // The quick controls' change handlers; each takes the control's new text or value.
  void CboLatentChange(const std::string& text);
  void TxtPassChange(const std::string& text);
  void CboInflateChange(const std::string& text);
  void CboRandHopChange(const std::string& text);
  void ChkToClick(int index, int value);
  // A click on the Encrypt label: the left button one step through the cycle, any other two.
  void EncryptLabelClick(bool leftButton);
  void ChooseRemailer(const std::string& name);  // a choice in cboRemailer's list
  void RemailerTyped(const std::string& text);   // KeyUp in cboRemailer
  void AddAuto();
  void RemoveHop();
  void ClearChain();
  void InsertOrRenameHop(const std::string& name, int position, int mode);

  // --- the directive editor ---
  void ToggleDirectiveEditor();  // double-click, Enter, "&Edit Directives..."
  void EditorOK();
  void EditorCancel();
  void EditorSetAsDefault();
  void PickerChange(const std::string& text);

  // --- block clipboard, clear commands ---
  void CopyReplyBlock();
  void PasteReplyBlock();
  void CopyPassphrases();
  void ClearReplyBlock();
  void ClearAllReplyBlocks();
  void ClearBook();

  // --- account actions and options ---
  void ChkAccountClick(int index, int value);
  void OptionClick(int index);

  // --- passphrases ---
  // One key press (code in `key`, set to 0 when the keystroke is dropped) or mouse move.
  void GatherKey(int& key);
  void GatherMouse(int x, int y);
  void CmdRandomClick();
  void ReplacePassphrases();

 private:
  bool EditorOpen() const { return fraRemEditVisible; }
  int TagIndex() const;
  void StoreClipboardBlock(int from, int to);
  bool ConfirmClear(const std::string& text);
  void ResetBlockTabs();
  void AfterGather(int* key);
  void ShowProgress();
  double TimeOfDay() const;
};

}  // namespace zvl
