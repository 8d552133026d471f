/*
 * Fills the automatic hops of a chain with remailers drawn at random. The candidates are cut down
 * once by a check that ignores the place in the chain; what is left is then tested again for each
 * automatic hop against its neighbours, directives and position. Hops are filled from first to
 * last and written back at once, so a later choice sees the earlier ones. One remembering lookup
 * serves the whole call, so a repeated directory question gets the same answer.
 */
#include "chain/chain_resolve.h"

#include <algorithm>
#include <cmath>

#include "chain/hop_check.h"
#include "chain/text_helpers.h"
#include "core/language.h"
#include "core/message_box.h"
#include "core/util_text.h"
#include "pgp/mix_list.h"
#include "platform/random.h"

namespace zvl {

using namespace chaintext;

namespace {

bool IsAuto(const std::string& hop) { return Lower(Trim(hop)) == "auto"; }
bool IsAutoOrRandom(const std::string& hop) { return IsAuto(hop) || Lower(Trim(hop)) == "random"; }

// An index outside the list gives an empty text, so callers can ask for the hop after the last one
// without a test of their own.
const std::string& At(const std::vector<std::string>& list, int i) {
  static const std::string empty;
  return i >= 0 && static_cast<std::size_t>(i) < list.size() ? list[static_cast<std::size_t>(i)]
                                                             : empty;
}

// The remailers an automatic hop may take: the Mixmaster list, or the capability lines of
// Cypherpunk remailers that take PGP.
std::vector<std::string> Candidates(int chainType) {
  std::vector<std::string> out;
  if (chainType == 1) {
    std::string whole;
    MixRemailer unused;
    FindMixRemailer(whole, unused);
    std::vector<std::string> lines;
    long last = SplitLines(whole, lines, 300, false);
    for (long i = 0; i <= last; ++i)
      out.push_back(Trim(LeftOf(lines[static_cast<std::size_t>(i)], " ")));
    return out;
  }
  for (const auto& entry : St().RString) {
    // The first empty entry ends the list, so nothing behind a gap is offered.
    if (entry.empty()) break;
    std::string name, address, caps;
    ParseRemailerListLine(entry, name, address, caps);
    if (Contains(caps, " cpunk ") && Contains(caps, " pgp ")) out.push_back(name);
  }
  return out;
}

// One silent check as resolution makes them: no questions, a zeroed limits record.
bool SilentCheck(RemailerLookup& lookup, const std::string& hop, const std::string& directives,
                 int chainType, const std::string& next, const std::string& final, bool linkOnly,
                 int position, bool skip, HopCheckResult& result) {
  // CheckHop takes the request and the limits by non-const reference, so each check gets its own
  // objects and the caller's strings stay as they were.
  HopCheckRequest q;
  q.hop = hop;
  q.directives = directives;
  q.chainType = chainType;
  q.nextHop = next;
  q.finalDestination = final;
  q.silent = true;
  q.linkOnly = linkOnly;
  q.positionCode = position;
  q.skipDirectiveChecks = skip;
  HopLimitRecord limits;
  return CheckHop(q, result, limits, &lookup);
}

double PaddingKb(const HopCheckResult& r) { return SafeVal(r.padding) * 1024; }

// The candidates that pass a plain check and, for Cypherpunk, are large enough.
std::vector<std::string> PreFilter(RemailerLookup& lookup, const ChainResolveRequest& q) {
  std::vector<std::string> kept;
  // A silent check refuses a Cypherpunk hop without a destination line, so a placeholder
  // destination stands in for the real one.
  std::string directives =
      q.chainType == 0 ? std::string("Anon-To: ") + kAutoHopAddress + "\r\n" : "";
  for (const std::string& candidate : Candidates(q.chainType)) {
    std::string name = Trim(LeftOf(candidate, " "));
    if (name.empty()) continue;
    HopCheckResult r;
    if (!SilentCheck(lookup, name, directives, q.chainType, "", "", false, 0, q.skipDirectiveChecks,
                     r))
      continue;
    // A limit of 0 means none is known. With a limit of 65536, no padding and the 5000 byte
    // reserve, a message of 60000 bytes passes (65000) and one of 61000 does not (66000).
    if (q.chainType == 0 && r.sizeLimit != 0 &&
        static_cast<double>(q.messageSize) + PaddingKb(r) + 5000 > static_cast<double>(r.sizeLimit))
      continue;
    kept.push_back(name);
  }
  return kept;
}

void ShowList(const std::vector<std::string>& names, int chainType) {
  std::string lines;
  for (std::string n : names) {
    if (!n.empty()) n[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(n[0])));
    lines += "     " + n + "\r\n";
  }
  std::string text = std::string(chainType == 0 ? "Cypherpunk" : "Mixmaster") + ":\r\r" + lines +
                     "\r" + Lang(LangId::CopyListClipboard);
  int answer = MsgBox(text, mb::YesNo | mb::Information | mb::DefaultButton2,
                      Lang(LangId::RemailersAutoHops));
  if (answer == mb::Yes) St().clipboard->SetText(lines);
}

// Whether the first hop that names a remailer offering " max " exists (it then carries the
// reply block's limits, so automatic hops need not).
bool ExplicitMaxHop(RemailerLookup& lookup, const std::vector<std::string>& hops, int count,
                    int chainType) {
  for (int i = 0; i < count; ++i) {
    std::string hop = At(hops, i);
    if (IsAutoOrRandom(hop)) continue;
    RemailerInfo r;
    if (lookup.Find(hop, chainType == 0 ? rk::Cypherpunk : rk::Mixmaster, r) &&
        Contains(r.caps, " max "))
      return true;
  }
  return false;
}

// An automatic hop as Qualifies sees it. The last hop has an empty `next` and carries the
// destination in `final`; the others leave `final` empty.
struct HopPlace {
  int index;
  bool last;
  std::string directives, next, final;
};

// Whether `candidate` may take the automatic hop `h`.
bool Qualifies(RemailerLookup& lookup, const std::vector<std::string>& hops,
               const std::vector<std::string>& directives, const ChainResolveRequest& q,
               const HopPlace& h, int distance, bool post, const std::string& candidate) {
  int kind = q.chainType == 0 ? rk::Cypherpunk : rk::Mixmaster;
  std::string search = candidate;
  RemailerInfo r;
  lookup.Find(search, kind, r);
  // The same remailer may not come back within the minimum distance.
  for (int j = std::max(0, h.index - distance); j <= std::min(q.hopCount - 1, h.index + distance);
       ++j) {
    // For index 3 of 5 hops and distance 2, j runs from 1 to 4. Hops further on are compared too,
    // so a name already fixed there is respected; distance 0 compares nothing.
    if (j == h.index) continue;
    std::string other = Lower(Trim(At(hops, j)));
    if (!other.empty() && (other == r.name || EqualsNoCase(other, r.address))) return false;
  }
  if (h.last && (Contains(r.caps, " middle ") || (post && !Contains(r.caps, " post "))))
    return false;
  int position = q.mixCheck ? (h.last ? 2 : 1) : 0;
  HopCheckResult result;
  if (!SilentCheck(lookup, candidate, h.directives, q.chainType, h.next, h.final, false, position,
                   q.skipDirectiveChecks, result))
    return false;
  // Mixmaster size is tested at the last hop, the one whose directives, and so whose padding, are
  // passed to the check; Cypherpunk candidates were measured in PreFilter.
  if (q.chainType != 0 && h.last && result.sizeLimit != 0 &&
      static_cast<double>(q.messageSize) + PaddingKb(result) + 8192 >
          static_cast<double>(result.sizeLimit))
    return false;
  if (h.index == 0) return true;
  // The hop before must be able to hand the message to this candidate.
  std::string before = q.chainType == 0 ? At(directives, h.index - 1) : "";
  // Hops are resolved in order, so an "auto" before this one already holds a name. The link check
  // asks whether that hop can forward to the candidate, for example that the pair is not listed as
  // broken.
  HopCheckResult link;
  return SilentCheck(lookup, At(hops, h.index - 1), before, q.chainType, candidate, "", true, 0,
                     q.skipDirectiveChecks, link);
}

// Three draws thrown away, then a fourth picks the entry.
const std::string& Draw(const std::vector<std::string>& qualified) {
  for (int i = 0; i < 3; ++i) (void)RandomUnit();
  // With 5 names and a draw of 0.73 the index is floor(3.65) = 3; the bound below covers a draw
  // that would give 5. The list must not be empty, or size() - 1 would wrap.
  auto pick =
      static_cast<std::size_t>(std::floor(static_cast<double>(qualified.size()) * RandomUnit()));
  return qualified[std::min(pick, qualified.size() - 1)];
}

}  // namespace

int ResolveChain(std::vector<std::string>& hops, const std::vector<std::string>& directives,
                 const ChainResolveRequest& request) {
  ChainResolveRequest q = request;
  q.hopCount = std::clamp(q.hopCount, 0, static_cast<int>(hops.size()));
  RemailerLookup lookup(true);
  bool post = q.chainType == 1 && StartsWithNoCase(q.destination, "Post:");
  std::vector<std::string> candidates = PreFilter(lookup, q);
  // The caller's count is tested, not the clamped one, so a positive count with an empty hop list
  // returns -1 without showing the list.
  if (request.hopCount <= 0) {
    ShowList(candidates, q.chainType);
    return -1;
  }

  bool maxFlag = q.limitsEnabled && ExplicitMaxHop(lookup, hops, q.hopCount, q.chainType);
  double setting =
      SafeVal(St().Cnf[CnfSec::Remailers][q.chainType == 0 ? CnfRemailers::CpunkMinDistance
                                                           : CnfRemailers::MixDistance]);
  // The sign and fraction of the setting are dropped (-2.7 gives 2), and the cap keeps a huge
  // value within int.
  int distance = static_cast<int>(std::min(std::floor(std::fabs(setting)), 1000.0));
  for (int i = 0; i < q.hopCount; ++i) {
    if (!IsAuto(At(hops, i))) continue;
    HopPlace h{i, i == q.hopCount - 1, "", At(hops, i + 1), ""};
    if (h.last) {
      h.next.clear();
      h.final = q.destination;
    }
    h.directives = q.chainType == 0 || h.last ? At(directives, i) : "";
    // Only remailers that take Max-Size may carry the reply block's limits on the first hop.
    if (q.chainType == 0 && q.limitsEnabled && !maxFlag) h.directives += "\r\nMax-Size: 1000\r\n";
    std::vector<std::string> qualified;
    for (const std::string& c : candidates)
      if (Qualifies(lookup, hops, directives, q, h, distance, post, c)) qualified.push_back(c);
    if (qualified.empty()) return i + 1;
    hops[static_cast<std::size_t>(i)] = Draw(qualified);
    // Once one automatic hop has been filled with the limits in force, later ones are checked
    // without the extra Max-Size line.
    maxFlag = maxFlag || q.limitsEnabled;
  }
  return -1;
}

}  // namespace zvl
