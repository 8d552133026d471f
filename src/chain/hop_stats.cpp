/*
 * Holds the tests that decide whether a remailer may serve as a hop: whether two remailers may
 * follow one another, whether a name list mentions one, and whether its statistics meet the user's
 * limits. CheckHopStatistics collects its findings in a single flag and then accepts, refuses, or
 * asks, depending on `silent`. Limits, lists and pair texts come from St(), and accepted warnings
 * are recorded there, so an answer given for one hop also counts for later ones.
 */
#include "chain/hop_stats.h"

#include <array>

#include "chain/hop_text.h"
#include "chain/text_helpers.h"
#include "core/language.h"
#include "core/message_box.h"
#include "core/state.h"
#include "core/util_text.h"

namespace zvl {

using namespace chaintext;

namespace {

// The position of a heading is the `kind` of IsPairExcluded, so the order must stay groups 0, type
// I 1, type II 2.
constexpr std::array<const char*, 3> kHeadings = {
    "Groups of remailers sharing a machine or operator:", "Broken type-I remailer chains:",
    "Broken type-II remailer chains:"};

// Numeric settings count by their leading number.
double CnfNumber(int section, int item) { return SafeVal(St().Cnf[section][item]); }

bool OnExemptionList(const RemailerInfo& r) {
  return ListNamesRemailer(St().Cnf[CnfSec::Remailers][CnfRemailers::ExemptionList], r.name,
                           r.address);
}

// Whether the uptime history shows the remailer working lately.
bool RecentlyUp(const std::string& history) {
  // Accepts a "+" in the last place or the one before it at index 10, or a digit 1 to 9 there
  // after a "+": "#########+5 " passes through the last case. Shorter histories count only by
  // their last character.
  if (!history.empty() && history.back() == '+') return true;
  if (history.size() < 11) return false;
  return history[10] == '+' || (history[9] == '+' && history[10] >= '1' && history[10] <= '9');
}

}  // namespace

bool IsPairExcluded(const std::string& first, const std::string& second, int kind) {
  if (kind > 2) return false;
  const std::string& text = St().PData[PD::BrokenChains];
  std::size_t from = 0, to = text.size();
  if (kind >= 0) {
    std::array<std::size_t, 3> at{};
    for (std::size_t i = 0; i < kHeadings.size(); ++i) at[i] = FindNoCase(text, kHeadings[i]);
    from = at[static_cast<std::size_t>(kind)];
    // A text without the heading of this section excludes nothing.
    if (from == std::string::npos) return false;
    // The section ends at the nearest other heading after it.
    for (std::size_t p : at)
      if (p != std::string::npos && p > from && p < to) to = p;
  }
  std::string section = text.substr(from, to - from);
  // Direction matters: for a and b, "(a b)" matches and "(b a)" does not. The parentheses keep a
  // name from matching as part of a longer one.
  return ContainsNoCase(section, "(" + first + " " + second + ")") ||
         ContainsNoCase(section, "(* " + second + ")") ||
         ContainsNoCase(section, "(" + first + " *)");
}

bool ListNamesRemailer(const std::string& list, const std::string& name,
                       const std::string& address) {
  // The added CR LF lets the first line match as a whole line: in "abc" CR LF "xyz", abc is found,
  // and xyz is not because no line end follows it.
  std::string lines = "\r\n" + list;
  auto names = [&](const std::string& who) {
    return !Trim(who).empty() && ContainsNoCase(lines, "\r\n" + who + "\r\n");
  };
  return names(name) || names(address);
}

bool CheckHopStatistics(const RemailerInfo& r, int chainType, bool silent,
                        const std::string& label) {
  const auto& cnf = St().Cnf;
  bool cpunk = chainType == 0;
  float maxLatency = ParseLatencyOf(cpunk ? cnf[CnfSec::Remailers][CnfRemailers::CpunkMaxLatency]
                                          : cnf[CnfSec::Remailers][CnfRemailers::MixMaxLatency]);
  double minUptime = SafeVal(cpunk ? cnf[CnfSec::Remailers][CnfRemailers::CpunkMinReliability]
                                   : cnf[CnfSec::Remailers][CnfRemailers::MixMinReliability]);
  // The setting chooses what the exemption list excuses: 1 uptime, 2 latency, 3 both, any other
  // number nothing.
  int listEffect = static_cast<int>(CnfNumber(CnfSec::Remailers, CnfRemailers::ExemptionEffect));
  bool listed = OnExemptionList(r);
  bool latencyExempt = (listEffect == 2 || listEffect == 3) && listed;
  bool uptimeExempt = (listEffect == 1 || listEffect == 3) && listed;

  // Every test gives the same problem text, so one message covers them all.
  bool problem = false;
  if (!Trim(r.latency).empty() || silent) {
    float latency = ParseLatencyOf(r.latency.substr(0, 5));
    // A product of 0 means that either the latency or the limit is zero, and then there is nothing
    // to compare. With the limit "2:00", a latency of "2:30" is 2.5 against 2 and is a problem.
    if (!latencyExempt && latency > maxLatency && latency * maxLatency != 0) problem = true;
  }
  // Interactive checks pass over a blank figure, silent ones test it as well.
  if (!Trim(r.uptime).empty() || silent) {
    if (!uptimeExempt && SafeVal(r.uptime) < minUptime) problem = true;
  }
  if (CnfNumber(CnfSec::Remailers, CnfRemailers::HistoryCheck) == 1) {
    if (!Trim(r.uptimeHistory).empty()) {
      if (!uptimeExempt && !RecentlyUp(r.uptimeHistory)) problem = true;
    } else if (!Trim(r.latencyHistory).empty()) {
      const std::string& h = r.latencyHistory;
      if (!latencyExempt && h.size() >= 2 && h.compare(h.size() - 2, 2, "??") == 0) problem = true;
    }
  }
  if (!problem) return true;
  if (silent) return false;

  // The key holds the remailer but not the hop label or chain type, so one accepted warning covers
  // all hops that use this remailer.
  std::string key = Lang(LangId::DoesNotMeetStatisticsLimits) + "%%%" + r.name;
  auto& confirmed = St().chain.ConfirmedWarnings;
  if (!confirmed.Has(key)) {
    const std::string& dateLine = St().RemStats[cpunk ? 0 : 1][0];
    std::size_t colon = dateLine.find(':');
    std::string date = colon == std::string::npos ? dateLine : dateLine.substr(colon + 1);
    std::string text = r.name + label + Lang(LangId::DoesNotMeetStatisticsLimits) + "\r\r" +
                       Lang(LangId::StatisticsDate) + ":" + date + "\r\r" + r.statsRow;
    // Cancel returns before the key is added, so the same question comes up again at the next
    // check.
    if (MsgBox(text, mb::OKCancel | mb::Information, Lang(LangId::RemailerStatisticsWarning)) !=
        mb::OK)
      return false;
  }
  confirmed.Add(key);
  return true;
}

}  // namespace zvl
