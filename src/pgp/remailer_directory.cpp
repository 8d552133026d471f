#include "pgp/remailer_directory.h"

#include <algorithm>
#include <cctype>

#include "core/state.h"
#include "core/util.h"
#include "pgp/mix_list.h"

namespace zvl {

namespace {

std::string RemoveChars(std::string s, const std::string& chars) {
  s.erase(std::remove_if(s.begin(), s.end(),
                         [&](char c) { return chars.find(c) != std::string::npos; }),
          s.end());
  return s;
}

// Mid$ of VB: columns counted from 1, cut short at the end of the text.
std::string Columns(const std::string& s, std::size_t first, std::size_t count) {
  if (first - 1 >= s.size()) return "";
  return s.substr(first - 1, count);
}

// The width of the statistics rows' name column.
constexpr std::size_t kStatsNameWidth = 13;

// Whether a statistics row's name column, trimmed of blanks and lower-cased, is `wanted`.
// Compared in place: lookups run this over every row, hundreds of times in chain resolution.
bool NameColumnIs(const std::string& row, const std::string& wanted) {
  std::size_t b = 0, e = std::min(row.size(), kStatsNameWidth);
  while (b < e && row[b] == ' ') ++b;
  while (e > b && row[e - 1] == ' ') --e;
  if (e - b != wanted.size()) return false;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    char c = row[b + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != wanted[i]) return false;
  }
  return true;
}

// Fills the statistics outputs from the first row of that kind whose name column, trimmed,
// is the name cut to the column's width (case ignored).
void FindStatistics(int kind, RemailerInfo& out) {
  const auto& rows = St().RemStats[kind == rk::Mixmaster ? 1 : 0];
  std::string wanted = Lower(Trim(out.name.substr(0, kStatsNameWidth)));
  for (std::size_t i = 1; i < rows.size() && !rows[i].empty(); ++i) {
    const std::string& row = rows[i];
    if (!NameColumnIs(row, wanted)) continue;
    out.latencyHistory = Columns(row, 14, 12);
    out.latency = Columns(row, 28, 5);
    out.uptimeHistory = Columns(row, 36, 12);
    out.uptime = LeftOf(Columns(row, 50, 6), "%");
    out.statsRow = row;
    return;
  }
}

// Whether a parsed capability line is the one looked for, among lines of the wanted kind.
bool LineMatches(int kind, const RemailerInfo& key, const std::string& name,
                 const std::string& address, const std::string& caps) {
  bool candidate = (kind != rk::Cypherpunk && kind != rk::Mixmaster) ||
                   (kind == rk::Mixmaster && caps.find(" mix ") != std::string::npos) ||
                   (kind == rk::Cypherpunk && caps.find(" cpunk ") != std::string::npos);
  if (!candidate) return false;
  return !key.name.empty() ? name == key.name : Lower(address) == Lower(key.address);
}

// Looks through RString (parsed here, or taken from a snapshot); true when a candidate line of
// the wanted kind matches.
bool FindCapabilityLine(int kind, const RemailerInfo& key, RemailerInfo& hit,
                        const std::vector<RemailerDirectorySnapshot::Line>* parsed) {
  auto take = [&](const std::string& element, const std::string& name, const std::string& address,
                  const std::string& caps) {
    hit.name = name;
    hit.address = address;
    hit.caps = caps;
    hit.listLine = element;
    return true;
  };
  if (parsed) {
    for (const auto& p : *parsed)
      if (LineMatches(kind, key, p.name, p.address, p.caps))
        return take(p.element, p.name, p.address, p.caps);
    return false;
  }
  for (const auto& element : St().RString) {
    if (element.empty()) break;
    std::string name, address, caps;
    ParseRemailerListLine(element, name, address, caps);
    if (LineMatches(kind, key, name, address, caps)) return take(element, name, address, caps);
  }
  return false;
}

bool Find(std::string& search, int kind, RemailerInfo& out,
          const std::vector<RemailerDirectorySnapshot::Line>* parsed) {
  out = RemailerInfo{};
  search = Trim(search);
  if (search.empty()) return false;
  if (search.find('@') != std::string::npos)
    out.address = search;
  else
    out.name = Lower(search);

  bool inMixList = false;
  if (kind != rk::Cypherpunk) {
    std::string identifier = search;
    MixRemailer mix;
    if (FindMixRemailer(identifier, mix) != 0) {
      out.name = mix.name;
      out.address = mix.address;
      out.caps = mix.caps;
      inMixList = true;
    }
  }

  RemailerInfo hit;
  bool inCapabilities = FindCapabilityLine(kind, out, hit, parsed);
  if (inCapabilities) {
    if (!inMixList) {
      out.name = hit.name;
      out.address = hit.address;
    }
    out.caps = hit.caps;
    out.listLine = hit.listLine;
  }

  if ((inMixList || inCapabilities) && !out.name.empty()) FindStatistics(kind, out);
  return inMixList || (inCapabilities && kind != rk::Mixmaster);
}

}  // namespace

void ParseRemailerListLine(const std::string& line, std::string& name, std::string& address,
                           std::string& caps) {
  name.clear();
  address.clear();
  caps.clear();
  std::string text = Trim(line);
  if (Lower(text.substr(0, 9)) != "$remailer" || text.find('{') == std::string::npos ||
      text.find('=') == std::string::npos)
    return;
  text = ReplaceAll(text, "&quot;", "\"");
  std::size_t eq = text.find('=');
  std::string n = Trim(Lower(RemoveChars(text.substr(9, eq - 9), "{}'\"")));
  std::string rest = ReplaceAll(ReplaceAll(text.substr(eq + 1), "&lt;", "<"), "&gt;", ">");
  std::size_t lt = rest.find('<');
  std::size_t gt = rest.find('>');
  if (lt == std::string::npos || gt == std::string::npos || gt < lt) return;
  name = n;
  address = Trim(rest.substr(lt + 1, gt - lt - 1));
  caps = " " + Lower(RemoveChars(rest.substr(gt + 1), ";'\"")) + " ";
}

bool FindRemailer(std::string& search, int kind, RemailerInfo& out) {
  return Find(search, kind, out, nullptr);
}

RemailerDirectorySnapshot::RemailerDirectorySnapshot() {
  for (const auto& element : St().RString) {
    if (element.empty()) break;
    Line l;
    l.element = element;
    ParseRemailerListLine(element, l.name, l.address, l.caps);
    lines_.push_back(std::move(l));
  }
}

bool RemailerDirectorySnapshot::Find(std::string& search, int kind, RemailerInfo& out) const {
  return zvl::Find(search, kind, out, &lines_);
}

}  // namespace zvl
