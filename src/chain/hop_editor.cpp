/*
 * Keeps the editor beside a chain list in step with the selected hop and writes the edits back
 * into the chain. UpdateHopEditor enables the controls, has ShowHopDetails describe the remailer,
 * splits the directive text at the garbage marker and notes the hop in lstRemailersTag.
 * CommitHopEdit goes by that tag and not by the current selection, joins the two parts again and
 * rewrites the hop line. An edit must therefore be committed before the next update, which
 * overwrites both the text and the tag. FillRemailerCombo builds the picker items, whose first
 * word is what ShowHopDetails compares with the hop.
 */
#include "chain/hop_editor.h"

#include <set>

#include "chain/hop_text.h"
#include "core/language.h"
#include "core/state.h"
#include "core/text_basics.h"
#include "core/util_text.h"
#include "pgp/mix_list.h"
#include "pgp/remailer_directory.h"

namespace zvl {

namespace {

// The first word of a hop line or picker item, which is the remailer's name or address; a line of
// blanks gives an empty word.
std::string HopWord(const std::string& line) {
  std::size_t start = line.find_first_not_of(' ');
  if (start == std::string::npos) return "";
  std::size_t end = line.find(' ', start);
  return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Changes just a first letter from a to z, independent of the locale: "abc" becomes "Abc", an
// address or a digit in front stays as it is.
std::string Capitalised(std::string name) {
  if (!name.empty() && name[0] >= 'a' && name[0] <= 'z')
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return name;
}

// Gives exactly `width` characters, which the column layout of the picker depends on: a longer
// name loses its end.
std::string PadOrCut(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

bool Contains(const std::string& text, const char* word) {
  return text.find(word) != std::string::npos;
}

// The list ends with an empty item that is not a hop, hence the "- 1": with four items, index 2
// reads "(3 of 3)".
std::string Caption(const std::string& name, int hopIndex, const HopEditorControls& w) {
  return "[" + name + "]  (" + std::to_string(hopIndex + 1) + " of " +
         std::to_string(static_cast<int>(w.lstRemailers.size()) - 1) + ")";
}

// The limits of an automatic hop, from the settings of the chain type.
std::string AutoLimits(int chainType) {
  const auto& c = St().Cnf[CnfSec::Remailers];
  bool cpunk = chainType == 0;
  return "Min Up%: " +
         c[cpunk ? CnfRemailers::CpunkMinReliability : CnfRemailers::MixMinReliability] + kCrLf +
         "Max Latent: " + c[cpunk ? CnfRemailers::CpunkMaxLatency : CnfRemailers::MixMaxLatency] +
         kCrLf +
         "Min Dist: " + c[cpunk ? CnfRemailers::CpunkMinDistance : CnfRemailers::MixDistance] +
         kCrLf;
}

// A remailer without a statistics row gets its name padded to 55 characters in place of the row,
// so the capability letters still follow at a fixed column.
std::string Directory(const RemailerInfo& r) {
  std::string statsRow = r.statsRow.empty() ? PadOrCut(r.name, 55) : r.statsRow;
  return statsRow + "  " + CapabilityLetters(r.caps) + kCrLf + "$remailer{\"" + r.name +
         "\"} = \"<" + r.address + "> " + NormalizeCaps(r.caps, 0) + "\";";
}

}  // namespace

void UpdateHopEditor(HopEditorControls& w, const std::string& directives, int chainType) {
  int i = w.lstRemailersIndex;
  int count = static_cast<int>(w.lstRemailers.size());
  // The last hop is at count - 2 because of the empty item at the end: with four items, hops 0 and
  // 1 of a Mixmaster chain are middle hops and take no directives of their own.
  bool mixMiddle = chainType == 1 && i != count - 2;
  // False for index -1 and also for the empty item after the last hop, so selecting that item
  // clears the editor.
  bool filled = i >= 0 && i < count && !w.lstRemailers[static_cast<std::size_t>(i)].empty();
  bool editable = filled && !mixMiddle;
  w.txtRemEditEnabled = filled;
  w.cboGarbageEnabled = editable;
  w.txtHeaders2Enabled = editable;
  w.cboHeaders2Enabled = editable;
  w.txtCapsEnabled = filled;
  // Button 0 is left as it stands in all cases.
  w.cmdRemEditEnabled[1] = w.cmdRemEditEnabled[2] = editable;
  w.lblGarbageEnabled = editable;
  if (!filled) {
    w.txtRemEdit.clear();
    w.cboGarbage.clear();
    w.txtHeaders2.clear();
    w.txtCaps.clear();
    w.fraRemEditCaption = "[ - ]";
    // With an empty tag CommitHopEdit does nothing, so the cleared controls cannot overwrite a
    // hop.
    w.lstRemailersTag.clear();
    w.focus = HopEditorControls::Focus::RemailerList;
    return;
  }
  ShowHopDetails(w, i, chainType);
  // The marker itself goes into neither control; CommitHopEdit puts it back. Without one, substr
  // takes the whole text as headers.
  std::size_t marker = directives.find(kGarbageMarker);
  w.txtHeaders2 = directives.substr(0, marker);
  w.cboGarbage = marker == std::string::npos
                     ? ""
                     : directives.substr(marker + std::string(kGarbageMarker).size());
  if (!mixMiddle) {
    w.txtHeaders2SelLength = 0;
    w.txtHeaders2SelStart = 0;
    w.focus = HopEditorControls::Focus::HopHeaders;
  }
  w.lstRemailersTag = SignPosition(i);
}

void ShowHopDetails(HopEditorControls& w, int hopIndex, int chainType) {
  std::string line;
  if (hopIndex >= 0 && hopIndex < static_cast<int>(w.lstRemailers.size()))
    line = w.lstRemailers[static_cast<std::size_t>(hopIndex)];
  std::string word = HopWord(line);
  bool isAddress = word.find('@') != std::string::npos;
  std::string name = isAddress ? "" : word, address = isAddress ? word : "";
  std::string lowered = Lower(name);
  w.txtRemEdit = word;
  if (lowered == "auto" || lowered == "random") {
    w.txtCaps = AutoLimits(chainType);
    w.fraRemEditCaption = Caption(word, hopIndex, w);
    return;
  }
  // The lookup uses the chain type as its kind, except for the nym server below, which is searched
  // in any list.
  int kind = chainType;
  if (lowered == "nym-server") {
    std::size_t at = w.cboNym.find('@');
    address = "config@" + (at == std::string::npos ? w.cboNym : w.cboNym.substr(at + 1));
    name.clear();
    kind = rk::Any;
  } else {
    // The matching picker item is what the description shows if the lookup below fails; a
    // successful lookup replaces it with the directory text.
    for (const auto& item : w.cboRemailer)
      if (HopWord(item) == word) {
        w.txtRemEdit = item;
        break;
      }
  }
  std::string search = address.empty() ? name : address;
  RemailerInfo info;
  if (!search.empty() && FindRemailer(search, kind, info)) {
    w.fraRemEditCaption = Caption(Capitalised(info.name), hopIndex, w);
    w.txtRemEdit = Directory(info);
    w.txtCaps = NormalizeCaps(info.caps, 1);
    return;
  }
  w.txtCaps = Lang(LangId::NoRemailerInformation);
  w.fraRemEditCaption = Caption(word, hopIndex, w);
}

void CommitHopEdit(HopEditorControls& w, std::string& directives) {
  if (w.lstRemailersTag.empty()) return;
  double at = SafeVal(w.lstRemailersTag);
  // The list may have become shorter since the tag was set, so the index is checked again before
  // use.
  if (at < 0 || at >= static_cast<double>(w.lstRemailers.size())) return;
  std::string& item = w.lstRemailers[static_cast<std::size_t>(at)];
  if (item.empty()) return;
  std::string text = w.txtHeaders2;
  // Headers must end with CR LF before the garbage marker is joined on, or the marker would run
  // into the last directive. Empty headers get no line end.
  if (!text.empty() && (text.size() < 2 || text.compare(text.size() - 2, 2, kCrLf) != 0))
    text += kCrLf;
  if (!w.cboGarbage.empty()) text += kGarbageMarker + Trim(w.cboGarbage);
  directives = text;
  // Disabled headers mean a Mixmaster middle hop, whose list line is reduced to the bare name.
  item = FormatHopLine(item, text, !w.txtHeaders2Enabled);
}

namespace {

// One picker item of a remailer with a statistics row. The letters start in column 37 in
// every item: an item showing the uptime history keeps the latency in its place.
std::string StatsItem(const RemailerInfo& r) {
  // The column of the letters adds up as 12 for the name, 1, 12 for a history, 1, 5 for the
  // latency, 1, 3 for the uptime and 1, which makes 36. The two histories must be equally wide for
  // this to hold.
  std::string item = PadOrCut(Capitalised(r.name), 12) + " ";
  bool uptimeHistory = SafeVal(St().Cnf[CnfSec::Books][CnfBooks::UptimeHistPreferred]) != 0 &&
                       !Trim(r.uptimeHistory).empty();
  item += (uptimeHistory ? r.uptimeHistory : r.latencyHistory) + " " + r.latency + " ";
  return item + r.uptime.substr(0, 3) + " " + CapabilityLetters(r.caps);
}

}  // namespace

std::vector<std::string> FillRemailerCombo(int chainType) {
  std::vector<std::string> items{"AUTO"};
  // Names already listed, compared whole and without regard to case.
  std::set<std::string> added;
  const auto& rows = St().RemStats[chainType == 0 ? 0 : 1];
  // Row 0 is the date line and not a remailer. Reading stops at the first empty row or after row
  // 300.
  for (std::size_t r = 1; r < rows.size() && r <= 300 && !rows[r].empty(); ++r) {
    std::string search = HopWord(rows[r]);
    RemailerInfo info;
    if (search.empty() ||
        !FindRemailer(search, chainType == 0 ? rk::Cypherpunk : rk::Mixmaster, info))
      continue;
    // A nym server with a statistics row is left out here and not listed again below.
    added.insert(Lower(info.name));
    if (chainType == 0 && (!Contains(info.caps, " cpunk ") || !Contains(info.caps, " pgp ") ||
                           Contains(info.caps, " newnym ")))
      continue;
    items.push_back(StatsItem(info));
  }
  if (chainType != 0) {
    std::string list;
    MixRemailer unused;
    // Called with an empty search for the sake of the list text it leaves in `list`; the remailer
    // it may fill is not used.
    FindMixRemailer(list, unused);
    std::vector<std::string> lines;
    long last = SplitLines(list, lines, 300, false);
    for (long i = 0; i <= last; ++i) {
      const std::string& line = lines[static_cast<std::size_t>(i)];
      std::string name = Lower(Trim(HopWord(line)));
      // Insert both tests and records the name, so remailers with a statistics row and repeated
      // names are skipped in one step.
      if (name.empty() || !added.insert(name).second) continue;
      RemailerInfo info;
      std::string search = name;
      // The result is not tested: a listed name stays in the picker even when the directory does
      // not find it.
      FindRemailer(search, rk::Mixmaster, info);
      items.push_back(PadOrCut(Capitalised(name), 36) + CapabilityLetters(info.caps));
    }
    items.push_back("RANDOM");
    return items;
  }
  for (const auto& element : St().RString) {
    if (element.empty()) break;
    std::string name, address, caps;
    ParseRemailerListLine(element, name, address, caps);
    // Remailers already seen in the statistics are skipped, including those the capability filter
    // above turned away.
    if (name.empty() || address.empty() || added.count(Lower(name))) continue;
    if (!Contains(caps, " cpunk ") || !Contains(caps, " pgp ")) continue;
    added.insert(Lower(name));
    // Width 36 puts the letters in the same column as in the items from StatsItem.
    items.push_back(PadOrCut(Capitalised(name), 36) + CapabilityLetters(caps));
  }
  return items;
}

}  // namespace zvl
