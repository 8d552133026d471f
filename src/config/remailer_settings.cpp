/*
 * Copies the remailer settings from the state tables into a plain struct and back, and works out
 * the Mixmaster paths from the dialog's boxes. Loading changes no table; edits live in the struct
 * until StoreRemailerSettings writes them. Storing also rewrites the two remailer lists in the
 * struct, so the caller can show them as saved. The capability list is packed from the front of
 * RString when stored, because loading stops at the first empty entry.
 */
#include "config/remailer_settings.h"

#include <vector>

#include "core/state.h"
#include "core/util_file.h"
#include "core/util_text.h"
#include "pgp/mix_list.h"

namespace zvl {

namespace {

// Passed to SplitLines less one, as the highest line index: 0 to 300 makes 301 lines.
constexpr int kMaxLines = 301;

// With a count of 5, a stored 4 stays 4, while 5 or -1 gives 0.
int StoredListPosition(const std::string& cell, int count) {
  const int value = static_cast<int>(SafeVal(cell));
  return value >= 0 && value < count ? value : 0;
}

// The non-blank lines of a box, at most 301, each trimmed.
std::vector<std::string> BoxLines(const std::string& text) {
  std::string copy = text;
  std::vector<std::string> lines;
  const long last = SplitLines(copy, lines, kMaxLines - 1, false);
  std::vector<std::string> out;
  for (long i = 0; i <= last; ++i) {
    std::string line = Trim(lines[static_cast<std::size_t>(i)]);
    if (!line.empty()) out.push_back(line);
  }
  return out;
}

}  // namespace

RemailerSettings LoadRemailerSettings() {
  const auto& st = St();
  const auto& cnf = st.Cnf[CnfSec::Remailers];
  RemailerSettings s;
  s.cbo[0] = StoredListPosition(cnf[CnfRemailers::ExemptionEffect], kListModes);
  s.cbo[1] = StoredListPosition(cnf[CnfRemailers::MixVersion], kMixVersions);
  s.chk = {static_cast<int>(SafeVal(cnf[CnfRemailers::HistoryCheck])),
           static_cast<int>(SafeVal(cnf[CnfRemailers::AutoMaintainMixConfig]))};
  const auto& stats = st.Cnf[CnfSec::Stats];
  s.refresh = {static_cast<int>(SafeVal(stats[CnfStats::RefreshCapabilities])),
               static_cast<int>(SafeVal(stats[CnfStats::RefreshMachineInfo]))};
  // The texts lie in consecutive cells, so the order of txt is the order of the cells;
  // StoreRemailerSettings relies on the same match.
  for (std::size_t i = 0; i < s.txt.size(); ++i)
    s.txt[i] = cnf[CnfRemailers::CpunkMinReliability + i];
  const char* const shown[] = {"type2.lis", "pubring.mix", "mixmaste.htm"};
  // Fills in the struct alone; the cells stay empty until the settings are stored.
  for (std::size_t i = 0; i < 3; ++i)
    if (s.txt[10 + i].empty()) s.txt[10 + i] = shown[i];
  for (const std::string& line : st.RString) {
    if (line.empty()) break;
    s.caps += line + "\r\n";
  }
  s.machine = st.PData[PD::BrokenChains];
  return s;
}

std::string NormaliseRemailerList(const std::string& text) {
  std::string out;
  for (const std::string& line : BoxLines(text)) out += line + "\r\n";
  return out;
}

void StoreRemailerSettings(RemailerSettings& s) {
  auto& st = St();
  auto& cnf = st.Cnf[CnfSec::Remailers];
  cnf[CnfRemailers::ExemptionEffect] = std::to_string(s.cbo[0]);
  cnf[CnfRemailers::MixVersion] = std::to_string(s.cbo[1]);
  cnf[CnfRemailers::HistoryCheck] = SignPosition(s.chk[0]);
  cnf[CnfRemailers::AutoMaintainMixConfig] = SignPosition(s.chk[1]);
  st.Cnf[CnfSec::Stats][CnfStats::RefreshCapabilities] = SignPosition(s.refresh[0]);
  st.Cnf[CnfSec::Stats][CnfStats::RefreshMachineInfo] = SignPosition(s.refresh[1]);
  // Must come before the loop below, which copies these two texts to their cells with the rest.
  s.txt[3] = NormaliseRemailerList(s.txt[3]);
  s.txt[4] = NormaliseRemailerList(s.txt[4]);
  for (std::size_t i = 0; i < s.txt.size(); ++i)
    cnf[CnfRemailers::CpunkMinReliability + i] = s.txt[i];
  if (s.capsChanged) {
    // Every entry is cleared first, so a shorter list leaves no old lines behind it.
    for (auto& entry : st.RString) entry.clear();
    std::size_t next = 0;
    // Lines with another beginning are dropped, and the index moves on just for kept lines, so no
    // gap arises that would end the list early on loading.
    for (const std::string& line : BoxLines(s.caps))
      if (line.rfind("$remailer", 0) == 0) st.RString[next++] = line;
  }
  if (s.machineChanged) st.PData[PD::BrokenChains] = s.machine;
}

// Changes the struct only; the tables follow when the settings are stored.
void UseDefaultRemailerLimits(RemailerSettings& s) {
  s.txt[0] = "98.0";
  s.txt[1] = "4:00";
  s.txt[2] = "4";
  s.chk[0] = 1;
}

MixFiles MixFilesOf(const std::string& mixPathBox, const std::string& programFolderBox,
                    const std::string& listBox, const std::string& keyRingBox) {
  MixFiles f;
  f.folder = MixConfigFolderOf(StripTrailingBackslash(mixPathBox),
                               StripTrailingBackslash(programFolderBox));
  // Trimmed before the test, so a box of blanks counts as empty and gets the default name. The
  // defaults are the ones LoadRemailerSettings shows and have to stay equal to them.
  const std::string list = Trim(listBox), ring = Trim(keyRingBox);
  f.list = MixFilePathIn(f.folder, list.empty() ? "type2.lis" : list).string();
  f.keyRing = MixFilePathIn(f.folder, ring.empty() ? "pubring.mix" : ring).string();
  f.config = f.folder.empty() ? std::string("/mixmaste.con")
                              : MixFilePathIn(f.folder, "mixmaste.con").string();
  return f;
}

}  // namespace zvl
