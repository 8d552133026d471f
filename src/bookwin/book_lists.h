#pragma once
// The lists a message book window fills from the shared settings, by section: header and
// directive choices, addresses, nyms, remailers, keys, the send profiles of the Queue Via and
// Replay Via menus, and the text fonts. The texts the user typed into the boxes live in the
// BookDocument; only the entries are here.
#include <array>
#include <string>
#include <vector>

namespace zvl {

// One entry of the Queue Via or Replay Via menu, or one of their default entries.
struct ProfileMenuItem {
  std::string caption;
  bool enabled = false, checked = false, visible = false;
};

struct BookLists {
  std::array<std::vector<std::string>, 3> cboHeaders;  // Message tab, Extra tab, directive editor
  std::array<std::string, 3> cboHeadersText;
  std::vector<std::string> cboLatent{"+0:00",  "+1:00r", "+2:00r", "+3:00r", "+4:00r", "+5:00r",
                                     "+6:00r", "+7:00r", "+8:00r", "+9:00r", "+10:00r"};
  std::vector<std::string> cboArchive;
  std::vector<std::string> cboTo;  // the same entries in To, CC and Bcc
  std::vector<std::string> cboNym;
  std::array<std::vector<std::string>, 2> cboEncrypt;  // all keys (+ conventional), secret keys
  std::string cboRemailerText;
  std::array<ProfileMenuItem, 16> mnuQue, mnuReplay;  // 0..14 send profiles, 15 UNIX
  ProfileMenuItem mnuQueDef, mnuReplayDef;
  std::array<std::string, 2> chkQueTip;  // Queue, Replay
  // Fonts: the message boxes' font, and the point size of the other boxes.
  std::string textFontName;
  int textFontSize = 0;
  bool textFontBold = false;
  int boxFontSize = 8;
};

// The last entry of the Encrypt key box.
inline constexpr char kConventionalEntry[] = "-c   [ Conventional Encryption ]";

}  // namespace zvl
