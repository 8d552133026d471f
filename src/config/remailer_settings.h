#pragma once
// The remailer settings (section 1 of Cnf, the capability list RString, the machine and chain
// information PData(42)) as their dialog shows and stores them, and the rule that turns the
// dialog's Mixmaster boxes into the paths of the Mixmaster files.
#include <array>
#include <string>

namespace zvl {

struct RemailerSettings {
  // Cnf(1, 10 + i): the Cypherpunk limits (0..2), the two remailer lists (3, 4), the program
  // folder (5), MAXLAT (6), MINREL (7), DISTANCE (8), MIXPATH (9), the list, key ring and
  // statistics file names (10..12).
  std::array<std::string, 13> txt;
  std::array<int, 2> cbo{};      // Cnf(1,0) what list 4 does, Cnf(1,1) the Mixmaster version
  std::array<int, 2> chk{};      // Cnf(1,2) consider history, Cnf(1,3) auto-maintain
  std::array<int, 2> refresh{};  // Cnf(3,1), Cnf(3,2)
  std::string caps;              // RString, one line each, CR LF after every line
  std::string machine;           // PData(42)
  // Whether the user changed caps and machine in the dialog. A statistics refresh may rewrite
  // both while the dialog is open; OK writes back only what the user changed, so it never
  // puts the lists the dialog read at its opening over the new ones.
  bool capsChanged = true, machineChanged = true;
};

// The number of entries of the two lists of the dialog.
inline constexpr int kListModes = 5;
inline constexpr int kMixVersions = 2;

// The settings as the dialog shows them: a list position outside its list selects the first
// entry; empty file names show "type2.lis", "pubring.mix" and "mixmaste.htm".
RemailerSettings LoadRemailerSettings();

// A remailer list as stored: every non-blank line trimmed and ended by CR LF, at most 301.
std::string NormaliseRemailerList(const std::string& text);

// Writes the settings into the tables; the two remailer lists are normalised in `s` first (the
// dialog shows them so). RString is rebuilt from the lines that begin with "$remailer" (when
// capsChanged), PData(42) written when machineChanged.
void StoreRemailerSettings(RemailerSettings& s);

// "Use Defaults": the Cypherpunk limits and the history box; nothing else changes.
void UseDefaultRemailerLimits(RemailerSettings& s);

// The Mixmaster files the dialog's boxes name, by the Mix file paths rule.
struct MixFiles {
  std::string folder;  // the MIXPATH box, else the program folder box
  std::string list, keyRing, config;
};
MixFiles MixFilesOf(const std::string& mixPathBox, const std::string& programFolderBox,
                    const std::string& listBox, const std::string& keyRingBox);

}  // namespace zvl
