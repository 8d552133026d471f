#pragma once
// The hop editor beside a chain list, shared by the message book and the nym book: enable and
// fill the editor for the selected hop, describe the hop's remailer, take the edited directives
// back into the hop, and fill the remailer picker for a chain type. The operations work on the
// named controls below; a window model (BookDocument, the nym book's model) holds them and the
// window shows them.
#include <string>
#include <vector>

namespace zvl {

// The controls of a chain editor that the hop editor operations read and write.
struct HopEditorControls {
  // Where the operations put the keyboard focus; the window applies it.
  enum class Focus { Unchanged, RemailerList, HopHeaders };

  // The chain: one hop line per hop and one empty item after the last.
  std::vector<std::string> lstRemailers{""};
  int lstRemailersIndex = -1;   // the selected item, -1 for none
  std::string lstRemailersTag;  // " 2": the hop being edited; empty when none

  std::string fraRemEditCaption;
  std::string txtRemEdit;
  bool txtRemEditEnabled = false;
  std::string txtCaps;
  bool txtCapsEnabled = false;
  std::string txtHeaders2;  // the header part of the hop's directive text
  bool txtHeaders2Enabled = false;
  int txtHeaders2SelStart = 0, txtHeaders2SelLength = 0;
  bool cboHeaders2Enabled = false;
  std::string cboGarbage;  // the padding amount
  bool cboGarbageEnabled = false;
  bool lblGarbageEnabled = false;
  bool cmdRemEditEnabled[3] = {true, false, false};  // OK, Cancel, Set as Default
  std::vector<std::string> cboRemailer;              // the remailer picker's items
  std::string cboNym;                                // the nym account address
  Focus focus = Focus::Unchanged;

  virtual ~HopEditorControls() = default;
};

// Enables and fills the editor for the selected hop; `directives` is that hop's directive text.
void UpdateHopEditor(HopEditorControls& w, const std::string& directives, int chainType);

// The remailer description, capabilities and editor caption of the hop at `hopIndex`.
void ShowHopDetails(HopEditorControls& w, int hopIndex, int chainType);

// Takes the edited directives into the hop named by the list's tag: `directives` receives the
// new directive text and the hop's list line is rewritten. Nothing happens without a hop.
void CommitHopEdit(HopEditorControls& w, std::string& directives);

// The remailer picker's items for a chain type (0 Cypherpunk, 1 Mixmaster).
std::vector<std::string> FillRemailerCombo(int chainType);

}  // namespace zvl
