/*
 * Edits the reply blocks of a nym book, one block at a time: the current block is copied from the
 * book into control fields, changed there, and copied back when its tab is left. The hop list and
 * HopDirectives run in parallel by index, and an empty closing line ends the list and takes new
 * hops. While the directive editor is open, a tag names the hop its text belongs to, and that text
 * is committed before another hop is shown. FillingControls keeps the change handlers from writing
 * back values the code itself puts into the boxes.
 */
#include "nym/nym_editor.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "chain/hop_text.h"
#include "core/language.h"
#include "core/message_box.h"
#include "core/state.h"
#include "core/text_basics.h"
#include "core/util_text.h"

namespace zvl {

namespace {

constexpr int kCypherpunk = 0;

// Blank text gives an empty word, which the callers turn into "AUTO".
std::string FirstWord(const std::string& text) {
  std::string t = TrimLeft(text);
  return t.substr(0, t.find(' '));
}

bool EndsWithCrLf(const std::string& t) {
  return t.size() >= 2 && t.compare(t.size() - 2, 2, kCrLf) == 0;
}

}  // namespace

NymEditor::NymEditor() {
  lstRemailers = {""};
  for (int b = 1; b < kNymBlocks; ++b) tabRBCaption[b] = std::to_string(b);
}

// An empty cell 7 means the built-in directive, so clearing the default brings that one back.
std::string NymEditor::DefaultDirectives() const {
  const std::string& d = book.NKData[7];
  return d.empty() ? kNymDefaultDirective : d;
}

// The result is either -1 or a valid index into HopDirectives, so callers need to test only for a
// negative value.
int NymEditor::TagIndex() const {
  if (lstRemailersTag.empty()) return -1;
  int i = static_cast<int>(SafeVal(lstRemailersTag));
  return i >= 0 && i < kNymHops ? i : -1;
}

void NymEditor::LoadBlockControls() {
  int b = CurrentBlock;
  auto& row = book.BlockData[b];
  int active = static_cast<int>(SafeVal(row[0]));
  // The click handler runs only on a real change, and after chkActive is set, because it builds
  // the tab caption from that field.
  if (active != chkActive) {
    chkActive = active;
    ChkActiveClick();
  }
  cboFolder = row[1];
  txtProb = row[2];
  cboToHead = row[3];
  cboTo = row[4];
  txtXHeaders = row[5];
  cboMaxSize = row[6];
  cboMaxCount = row[7];
  optDecryptFile = row[8] == "True";
  lblBlock = Lang(LangId::ReplyBlockLabel) + " " + std::to_string(b);
  // An empty chain gets the nym server's hop directly in the book. Clearing the second name keeps
  // old names behind the former end from joining the chain again.
  if (book.Remailer[b][0].empty()) {
    book.Remailer[b][0] = kNymServerHop;
    book.Remailer[b][1].clear();
    book.AllDirect[b][0] = DefaultDirectives();
  }
  if (cboToHead.empty()) cboToHead = "Anon-To:";
  if (txtXHeaders.empty()) txtXHeaders = kEmptyFinalHeaders;
  lstRemailers.clear();
  HopDirectives.fill("");
  for (int h = 0; h < kNymHops && !book.Remailer[b][h].empty(); ++h) {
    HopDirectives[h] = book.AllDirect[b][h];
    lstRemailers.push_back(FormatHopLine(book.Remailer[b][h], HopDirectives[h], false));
  }
  // The closing line has to be there before SelectHop, which measures the index against it.
  lstRemailers.push_back("");
  SelectHop(0);
  if (EditorOpen()) ShowHopDetails(*this, 0, kCypherpunk);
}

// Copies the controls to the record under CurrentBlock, in the same column order LoadBlockControls
// reads, so CurrentBlock must still name the block being shown.
void NymEditor::SaveBlockControls() {
  int b = CurrentBlock;
  auto& row = book.BlockData[b];
  row = {SignPosition(chkActive),
         cboFolder,
         txtProb,
         cboToHead,
         cboTo,
         txtXHeaders,
         cboMaxSize,
         cboMaxCount,
         optDecryptFile ? "True" : "False"};
  // With three hops the list has four lines, so n is 3: names 0 to 2 are stored and name 3 is
  // cleared as the end. The limit of 50 keeps the last slot free for that empty name.
  int n = std::min(LastLine(), kNymHops - 1);
  for (int i = 0; i < n; ++i) {
    book.Remailer[b][i] = LeftOf(lstRemailers[i], " ");
    book.AllDirect[b][i] = HopDirectives[i];
  }
  book.Remailer[b][n].clear();
}

// Block 0 keeps its data as the copy buffer and loses only its tag and chain. The block controls
// and the hop list are not touched here; they show the emptied block 1 only after
// LoadBlockControls.
void NymEditor::ClearNymBookData() {
  book.notes.clear();
  cboNym.clear();
  cboUserID.clear();
  txtName.clear();
  txtNymComm.clear();
  FillingControls = true;
  chkNymComm.fill(0);
  FillingControls = false;
  for (int i = 0; i < 3; ++i) ChkAccountClick(i, 0);
  for (int b = 1; b < kNymBlocks; ++b) {
    book.BlockData[b].fill("");
    book.Remailer[b].fill("");
    book.AllDirect[b].fill("");
    book.BlockTags[b].clear();
    book.BlockChains[b].clear();
  }
  book.BlockTags[0].clear();
  book.BlockChains[0].clear();
  CurrentBlock = 1;
}

// Has to run before TabRBClick changes CurrentBlock. The editor's text goes into HopDirectives
// first, because SaveBlockControls copies the directives from there.
void NymEditor::TabRBBeforeClick() {
  if (FillingControls) return;
  if (EditorOpen() && TagIndex() >= 0) CommitHopEdit(*this, HopDirectives[TagIndex()]);
  // A tag left standing would make the next SelectHop commit this block's editor text to a hop of
  // the newly loaded block.
  lstRemailersTag.clear();
  SaveBlockControls();
  tabRBTag[CurrentBlock] = SignPosition(lstRemailersIndex);
}

void NymEditor::TabRBClick(int block) {
  if (FillingControls || block < 1 || block >= kNymBlocks) return;
  CurrentBlock = block;
  LoadBlockControls();
  // Each tab remembers its selected line. The chain may have become shorter since, so a line
  // beyond its end falls back to the nym server's hop.
  int kept = tabRBTag[block].empty() ? 0 : static_cast<int>(SafeVal(tabRBTag[block]));
  SelectHop(kept >= 0 && kept <= LastLine() ? kept : 0);
  ShowActiveBlockCount();
}

// Coming to the reply blocks loads the current block from the book again, so edits in the controls
// must have been saved there before.
void NymEditor::TabNymClick(int tab) {
  tabNym = tab;
  if (tab == NymTab::ReplyBlocks) {
    ChkUpRBClick();
    TabRBClick(CurrentBlock);
  } else {
    ShowActiveBlockCount();
  }
}

void NymEditor::ShowActiveBlockCount() {
  if (tabNym != NymTab::ReplyBlocks || !chkUpRB) {
    lblStat.clear();
    return;
  }
  // The current block is counted from its check box, since its cell may still hold the older
  // state. If the book has blocks 1 and 4 active and the shown block 4 was just unchecked, the
  // count is 1.
  long n = chkActive ? 1 : 0;
  for (int i = 1; i < kNymBlocks; ++i)
    if (i != CurrentBlock) n += static_cast<long>(SafeVal(book.BlockData[i][0]));
  lblStat = std::to_string(n) + " " + Lang(LangId::ActiveReplyBlocks);
}

void NymEditor::ChkActiveClick() {
  tabRBCaption[CurrentBlock] = std::to_string(CurrentBlock) + (chkActive ? "*" : "");
  ShowActiveBlockCount();
}

void NymEditor::ChkUpRBClick() {
  if (tabNym == NymTab::ReplyBlocks) ChkActiveClick();
  ShowActiveBlockCount();
}

void NymEditor::LblStatClick() {
  // With PassphraseWait at 2 or 3 the click leaves the book and the count alone and only hides the
  // progress display and resets the wait.
  if (PassphraseWait != 2 && PassphraseWait != 3) {
    SaveBlockControls();
    ShowActiveBlockCount();
  }
  progressVisible = false;
  PassphraseWait = 0;
}

// --- hops ---

void NymEditor::SelectHop(int index) {
  // The closing line is a valid choice; it empties the boxes for a hop yet to be added.
  if (index < 0 || index > LastLine()) return;
  lstRemailersIndex = index;
  if (EditorOpen()) {
    // The editor has one text box for all hops, so the text of the tagged hop is stored before the
    // new hop's directives replace it.
    if (TagIndex() >= 0) CommitHopEdit(*this, HopDirectives[TagIndex()]);
    UpdateHopEditor(*this, HopDirectives[index], kCypherpunk);
    book.BookChanged = true;
  }
  FillingControls = true;
  cboLatent.clear();
  txtPass.clear();
  cboInflate.clear();
  cboRandHop.clear();
  chkTo = {0, 0, 0};
  if (index != LastLine()) {
    std::vector<std::string> lines;
    long last = SplitLines(HopDirectives[index], lines, 100, false);
    // The passphrase box follows the caption: "Encrypt-3DES:" becomes "encrypt-3des", and a hop
    // that has only an Encrypt-Key line then shows an empty box.
    std::string passName = Lower(LeftOf(lblEncryptKey, ":"));
    for (long i = 0; i <= last; ++i) {
      const std::string& line = lines[i];
      std::size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      std::string name = Lower(Trim(line.substr(0, colon)));
      // Only the first colon separates, so "Latent-Time: +1:00" shows "+1:00". If a name occurs
      // twice, the later value that is not empty stays in the box.
      std::string value = Trim(line.substr(colon + 1));
      if (value.empty()) continue;
      if (name == "latent-time")
        cboLatent = value;
      else if (name == passName)
        txtPass = value;
      else if (name == "inflate")
        cboInflate = value;
      else if (name == "rand-hop")
        cboRandHop = value;
      else if (name == "remix-to")
        chkTo[0] = 1;
      else if (name == "encrypt-to")
        chkTo[1] = 1;
      else if (name == "anon-to")
        chkTo[2] = 1;
    }
  }
  FillingControls = false;
  cboRemailerText = index == LastLine() ? "" : LeftOf(lstRemailers[index], " ");
}

// With the editor open the change goes into its text and reaches the hop only when that is
// committed, so a cancel can still drop it. On the closing line no hop is changed, but the boxes
// keep their values and InsertOrRenameHop uses them for a new named hop.
void NymEditor::SetHopDirective(const std::string& name, const std::string& value) {
  book.BookChanged = true;
  int i = lstRemailersIndex;
  if (i < 0 || i >= LastLine()) return;
  std::string d = EditorOpen() ? txtHeaders2 : HopDirectives[i];
  SetHeaderLine(d, name + value);
  if (EditorOpen()) {
    txtHeaders2 = d;
    return;
  }
  HopDirectives[i] = d;
  lstRemailers[i] = FormatHopLine(lstRemailers[i], d, false);
}

void NymEditor::CboLatentChange(const std::string& text) {
  cboLatent = text;
  if (!FillingControls) SetHopDirective("Latent-Time: ", text);
}

void NymEditor::TxtPassChange(const std::string& text) {
  txtPass = text.substr(0, 1024);
  // The caption already ends in a colon, so only the blank is added.
  if (!FillingControls) SetHopDirective(lblEncryptKey + " ", txtPass);
}

void NymEditor::CboInflateChange(const std::string& text) {
  cboInflate = text;
  if (!FillingControls) SetHopDirective("Inflate: ", text);
}

void NymEditor::CboRandHopChange(const std::string& text) {
  cboRandHop = text;
  if (!FillingControls) SetHopDirective("Rand-Hop: ", text);
}

void NymEditor::ChkToClick(int index, int value) {
  static const char* names[] = {"Remix-To: ", "Encrypt-To: ", "Anon-To: "};
  if (index < 0 || index > 2) return;
  chkTo[index] = value;
  if (!FillingControls) SetHopDirective(names[index], value ? "$next" : "");
}

void NymEditor::EncryptLabelClick(bool leftButton) {
  static const char* cycle[] = {"Encrypt-Key:", "Encrypt-3DES:", "Encrypt-CAST:"};
  if (!AdvancedShown()) {
    lblEncryptKey = cycle[0];
  } else {
    int at = 0;
    for (int i = 0; i < 3; ++i)
      if (lblEncryptKey == cycle[i]) at = i;
    // Two steps forward among three equal one step back: from "Encrypt-Key:" a left click gives
    // "Encrypt-3DES:" and another click gives "Encrypt-CAST:".
    lblEncryptKey = cycle[(at + (leftButton ? 1 : 2)) % 3];
  }
  book.NKData[27] = lblEncryptKey;
  // Selecting the same hop again refills the passphrase box from the directive the new caption
  // names.
  SelectHop(lstRemailersIndex);
}

void NymEditor::ChooseRemailer(const std::string& name) {
  book.BookChanged = true;
  int p = lstRemailersIndex;
  // With nothing or the nym server's hop selected, the remailer goes to the end of the chain, so
  // hop 0 is not renamed.
  if (p <= 0) p = LastLine();
  if (p == LastLine()) {
    if (static_cast<int>(lstRemailers.size()) > kNymHopListMax - 1) return;
    InsertOrRenameHop(name, p, 0);
  } else {
    InsertOrRenameHop(name, p, 1);
  }
}

void NymEditor::RemailerTyped(const std::string& text) {
  cboRemailerText = text;
  if (text == kNymServerHop) return;
  int selected = lstRemailersIndex;
  if (selected <= 0 || selected == LastLine()) {
    ChooseRemailer(text);
    int back = selected <= 0 ? 1 : selected;
    if (back <= LastLine()) SelectHop(back);
    // SelectHop has put the hop's name into the box, so the text as typed is restored.
    cboRemailerText = text;
    return;
  }
  std::string word = FirstWord(text);
  if (word.empty() || word == kNymServerHop) word = "AUTO";
  book.BookChanged = true;
  // Renamed here and not through InsertOrRenameHop, which would move the selection on while the
  // user is still typing.
  lstRemailers[selected] = FormatHopLine(word, HopDirectives[selected], false);
  if (EditorOpen()) ShowHopDetails(*this, selected, kCypherpunk);
}

void NymEditor::AddAuto() {
  book.BookChanged = true;
  int p = lstRemailersIndex;
  if (p <= 0) p = LastLine();
  if (static_cast<int>(lstRemailers.size()) > kNymHopListMax - 1) return;
  // The new hop goes ahead of the selected one: with hop 2 selected it becomes hop 2 and the old
  // one hop 3. It stays selected.
  InsertOrRenameHop("AUTO", p, 0);
}

void NymEditor::RemoveHop() {
  book.BookChanged = true;
  int i = lstRemailersIndex;
  // The nym server's hop and the closing line cannot be removed.
  if (i <= 0 || i >= LastLine()) return;
  lstRemailers.erase(lstRemailers.begin() + i);
  for (int h = i; h < kNymHops - 1; ++h) HopDirectives[h] = HopDirectives[h + 1];
  HopDirectives[kNymHops - 1].clear();
  // The editor still holds the removed hop's text; without this SelectHop would commit it to the
  // hop that moved up into its place.
  lstRemailersTag.clear();
  SelectHop(i);
}

void NymEditor::ClearChain() {
  book.BookChanged = true;
  lstRemailers = {FormatHopLine(kNymServerHop, DefaultDirectives(), false), ""};
  lstRemailersIndex = -1;
  cboLatent.clear();
  cboRemailerText.clear();
  HopDirectives.fill("");
  HopDirectives[0] = DefaultDirectives();
  if (EditorOpen()) UpdateHopEditor(*this, "", kCypherpunk);
}

// Mode 1 renames line p and keeps its directives; otherwise a new hop is inserted at p. Callers
// pass a p of at least 1 and check the list's limit before inserting.
void NymEditor::InsertOrRenameHop(const std::string& rawName, int p, int mode) {
  book.BookChanged = true;
  std::string name = FirstWord(rawName);
  if (name.empty()) name = "AUTO";
  if (mode == 1) {
    lstRemailers[p] = FormatHopLine(name, HopDirectives[p], false);
    // Moves to the next line, so choosing names one after another walks down the chain.
    SelectHop(p + 1);
    return;
  }
  // Committed before the directives shift, while the tag still matches their old places.
  if (EditorOpen() && TagIndex() >= 0) CommitHopEdit(*this, HopDirectives[TagIndex()]);
  std::string d = DefaultDirectives();
  // A named hop takes over the values shown in the boxes on top of the default directives; an AUTO
  // hop gets the defaults alone.
  if (name != "AUTO") {
    std::string latent = Trim(cboLatent);
    if (!latent.empty()) SetHeaderLine(d, "Latent-Time: " + latent);
    if (!txtPass.empty()) SetHeaderLine(d, lblEncryptKey + " " + txtPass);
    if (!cboInflate.empty()) SetHeaderLine(d, "Inflate: " + cboInflate);
    if (!cboRandHop.empty()) SetHeaderLine(d, "Rand-Hop: " + cboRandHop);
  }
  lstRemailers.insert(lstRemailers.begin() + p, FormatHopLine(name, d, false));
  // Runs from the top down so that each entry is copied before it is overwritten.
  for (int h = kNymHops - 1; h > p; --h) HopDirectives[h] = HopDirectives[h - 1];
  HopDirectives[p] = d;
  if (EditorOpen()) lstRemailersTag = SignPosition(p + 1);
  SelectHop(name == "AUTO" ? p : p + 1);
}

// --- the directive editor ---

void NymEditor::ToggleDirectiveEditor() {
  // Using the toggle on an open editor closes it with its changes kept, even if the advanced
  // options have been hidden meanwhile.
  if (EditorOpen()) {
    EditorOK();
    return;
  }
  if (!AdvancedShown()) return;
  fraRemEditVisible = true;
  int i = lstRemailersIndex;
  UpdateHopEditor(*this, i >= 0 ? HopDirectives[i] : "", kCypherpunk);
}

void NymEditor::EditorOK() {
  if (!EditorOpen()) return;
  book.BookChanged = true;
  // Stored directives are lines ended by CR LF, so a last line typed without it is completed
  // before the commit.
  if (!txtHeaders2.empty() && !EndsWithCrLf(txtHeaders2)) txtHeaders2 += kCrLf;
  if (TagIndex() >= 0) CommitHopEdit(*this, HopDirectives[TagIndex()]);
  // Closed before SelectHop, which then only refreshes the boxes and does not commit or reload the
  // editor.
  fraRemEditVisible = false;
  SelectHop(lstRemailersIndex);
}

// Drops only what was typed since the hop was selected, because SelectHop has already committed
// earlier hops. With no hop selected it ends like EditorOK.
void NymEditor::EditorCancel() {
  int i = lstRemailersIndex;
  if (i < 0 || i == LastLine()) {
    EditorOK();
    return;
  }
  lstRemailersTag.clear();
  lstRemailers[i] = FormatHopLine(lstRemailers[i], HopDirectives[i], false);
  fraRemEditVisible = false;
  SelectHop(i);
}

void NymEditor::EditorSetAsDefault() {
  int answer =
      MsgBox(Lang(LangId::AskMakeDefaultDirectives) + kCrLf + kCrLf +
                 Lang(LangId::HopsKeepTheirDirectives),
             mb::YesNo | mb::Exclamation | mb::DefaultButton2, Lang(LangId::SetDefault), mb::No);
  if (answer != mb::Yes) return;
  // Text of nothing but blanks and line ends is stored as empty, which DefaultDirectives answers
  // with the built-in directive.
  if (txtHeaders2.find_first_not_of(" \r\n") == std::string::npos) txtHeaders2.clear();
  book.NKData[7] = txtHeaders2;
  book.BookChanged = true;
}

void NymEditor::PickerChange(const std::string& t) {
  if (FillingControls) return;
  cboHeaders2 = t;
  book.BookChanged = true;
  std::size_t colon = t.find(':');
  if (colon == std::string::npos) return;
  std::string name = Trim(t.substr(0, colon));
  // A blank inside the name means the text is no header line, so the editor's text stays as it is.
  if (name.find(' ') != std::string::npos) return;
  // Puts a capital at the start and after each hyphen: "latent-TIME" becomes "Latent-Time".
  bool upper = true;
  for (char& c : name) {
    c = static_cast<char>(upper ? std::toupper(static_cast<unsigned char>(c))
                                : std::tolower(static_cast<unsigned char>(c)));
    upper = c == '-';
  }
  name += ":";
  std::string line = name + " " + TrimLeft(t.substr(colon + 1));
  // Rewrite the first line of that name in place and drop the later ones.
  std::string lname = Lower(name);
  std::string out;
  bool written = false;
  std::size_t pos = 0, caret = 0;
  std::string& text = txtHeaders2;
  // Picking "latent-time: +2:00" over the lines "Latent-Time: +1:00" and "Inflate: 10" changes the
  // first, copies the second unchanged and sets the caret to 18, right behind the new value. The
  // compared name includes its colon, so a longer name with the same beginning does not match.
  while (pos < text.size()) {
    std::size_t end = text.find(kCrLf, pos);
    std::size_t next = end == std::string::npos ? text.size() : end + 2;
    std::string cur = text.substr(pos, (end == std::string::npos ? text.size() : end) - pos);
    if (Lower(cur.substr(0, lname.size())) == lname) {
      if (!written) {
        out += line;
        caret = out.size();
        if (end != std::string::npos) out += kCrLf;
        written = true;
      }
    } else {
      out += text.substr(pos, next - pos);
    }
    pos = next;
  }
  if (!written) {
    // An unfinished last line is closed first, or the new directive would run on from it.
    if (!out.empty() && !EndsWithCrLf(out)) out += kCrLf;
    out += line;
    caret = out.size();
    out += kCrLf;
  }
  text = out;
  txtHeaders2SelStart = static_cast<int>(caret);
  txtHeaders2SelLength = 0;
  // Blanks at the end are left out of the comparison, so a blank just typed does not cause the box
  // to be rewritten. The flag keeps this assignment from being handled as another choice.
  if (TrimRight(line) != TrimRight(t)) {
    FillingControls = true;
    cboHeaders2 = line;
    FillingControls = false;
  }
}

}  // namespace zvl
