/*
 * Decides whether a remailer can serve at one hop and rewrites the hop's directives into their
 * final form. CheckHop runs its steps in a fixed order over one shared Context and stops at the
 * first failure. Later steps depend on what earlier ones left there: the next hop's text fills the
 * variables, and the destination count and forwarding flag gathered while rewriting drive the
 * closing tests. A silent request turns a problem into a refusal, while an interactive one can ask
 * the user; accepted capability warnings are stored in the chain state so that the same question
 * is not repeated during a run.
 */
#include "chain/hop_check.h"

#include <cmath>
#include <vector>

#include "chain/hop_check_context.h"
#include "chain/hop_stats.h"
#include "chain/hop_text.h"
#include "chain/text_helpers.h"
#include "core/language.h"
#include "core/mail_date.h"
#include "core/message_box.h"
#include "core/program_clock.h"
#include "core/util_text.h"
#include "platform/random.h"

namespace zvl {

using namespace chaintext;
using hopcheck::Context;

RemailerLookup::RemailerLookup(bool remember) : remember_(remember) {
  if (remember) snapshot_ = std::make_unique<RemailerDirectorySnapshot>();
}

bool RemailerLookup::Find(std::string& search, int kind, RemailerInfo& out) {
  if (!remember_) return FindRemailer(search, kind, out);
  // Each kind has its own table, since an answer holds just for the kind it was asked with.
  auto& table = answers_[kind == rk::Cypherpunk ? 0 : kind == rk::Mixmaster ? 1 : 2];
  auto it = table.find(search);
  if (it == table.end()) {
    // Answers are kept under the text as asked, together with the form the directory search left
    // in it, so a repeated question changes `search` just as the first did. Misses are remembered
    // too.
    Answer a;
    a.trimmed = search;
    a.found = snapshot_->Find(a.trimmed, kind, a.info);
    it = table.emplace(search, std::move(a)).first;
  }
  search = it->second.trimmed;
  out = it->second.info;
  return it->second.found;
}

namespace hopcheck {

// Silent checks ignore the user's warning setting, because they filter candidates instead of
// asking.
bool Context::CapabilityChecks() const {
  return req.silent ||
         (SafeVal(St().Cnf[CnfSec::Books][CnfBooks::CapabilityWarnings]) == 1 && warnings);
}

int LookupKind(int chainType) {
  return chainType == chaintype::Cypherpunk  ? rk::Cypherpunk
         : chainType == chaintype::Mixmaster ? rk::Mixmaster
                                             : rk::Any;
}

}  // namespace hopcheck

namespace {

// An OK/Cancel question; true when the user chose OK.
bool Ask(const std::string& text, int icon, int title) {
  return MsgBox(text, mb::OKCancel | icon, Lang(title)) == mb::OK;
}

bool IsAutomatic(const std::string& hop) {
  std::string h = Lower(Trim(hop));
  return h == "auto" || h == "random";
}

// A line of `text` begins with `start` (letter case ignored).
bool HasLineStarting(const std::string& text, const std::string& start) {
  // The CR LF put in front lets the first line match as well.
  return ContainsNoCase("\r\n" + text, "\r\n" + start);
}

std::string Label(int block, int hop) {
  return " [" + (block != 0 ? std::to_string(block) + ", " : std::string()) + std::to_string(hop) +
         "] ";
}

// Step 2 for a remailer that was found (or any hop of a link check).
bool CheckKnownRemailer(Context& c) {
  const auto& cnf = St().Cnf;
  // These lists govern which remailer may be drawn; a link check looks at a hop that already has
  // its place, so it skips them.
  if (c.req.silent && !c.req.linkOnly) {
    if (ListNamesRemailer(cnf[CnfSec::Remailers][CnfRemailers::NeverChosen], c.r.name, c.r.address))
      return false;
    // At 4 the exemption list turns into the complete set of remailers that may be chosen.
    if (SafeVal(cnf[CnfSec::Remailers][CnfRemailers::ExemptionEffect]) == 4 &&
        !ListNamesRemailer(cnf[CnfSec::Remailers][CnfRemailers::ExemptionList], c.r.name,
                           c.r.address))
      return false;
  }
  if (c.req.linkOnly || c.req.positionCode == 0) return true;
  // Code 1, a hop before the last, needs " mix " and also " remix " or " remix2 "; for other
  // non-zero codes " mix " is enough.
  bool problem =
      !c.Has(" mix ") || (c.req.positionCode == 1 && !c.Has(" remix ") && !c.Has(" remix2 "));
  if (!problem) return true;
  if (c.req.silent) return false;
  return !c.warnings || Ask(c.r.name + c.label + Lang(LangId::MayNotAcceptHandOver),
                            mb::Exclamation, LangId::RemailerWarning);
}

// Step 2 for a remailer the directory does not know.
bool CheckUnknownRemailer(Context& c) {
  if (c.req.silent) return false;
  // A Mixmaster hop cannot go on without a directory entry, while a Cypherpunk hop may still be
  // used when the lookup left an address.
  if (c.req.chainType == chaintype::Mixmaster || c.r.address.empty()) {
    MsgBox(c.r.name + " " + Lang(LangId::NotInRemailerList), mb::OKOnly | mb::Critical,
           Lang(LangId::UnknownRemailer));
    return false;
  }
  if (c.req.positionCode != 0 && c.warnings)
    return Ask(c.req.hop + c.label + Lang(LangId::MayNotAcceptHandOver) + "\r\r(" +
                   Lang(LangId::AddressNotInRemailerList) + ".)",
               mb::Exclamation, LangId::RemailerWarning);
  return true;
}

bool CheckRemailer(Context& c) {
  if (IsAutomatic(c.req.hop)) {
    c.req.hop = Trim(c.req.hop);
    return true;
  }
  c.found = c.lookup.Find(c.req.hop, hopcheck::LookupKind(c.req.chainType), c.r);
  // The lookup above still supplies name and address, but clearing `found` keeps later steps from
  // judging the server by remailer rules: directive capabilities, limits, pairs and statistics are
  // skipped.
  if (c.req.chainType == chaintype::NymServer) {
    c.found = false;
    c.warnings = false;
    return true;
  }
  if (c.req.linkOnly || c.found) return CheckKnownRemailer(c);
  return CheckUnknownRemailer(c);
}

void ReadNextHop(Context& c) {
  if (IsAutomatic(c.req.nextHop)) {
    c.nextName = "auto";
    c.nextAddress = kAutoHopAddress;
    c.nextText = c.req.nextHop;
    return;
  }
  if (c.req.nextHop.empty()) return;
  std::string next = c.req.nextHop;
  RemailerInfo n;
  c.lookup.Find(next, hopcheck::LookupKind(c.req.chainType), n);
  c.nextName = n.name;
  c.nextAddress = n.address;
  c.nextText = n.address;
}

// Step 4: a posting destination of the last hop.
bool CheckPosting(Context& c) {
  std::string& fd = c.finalDestination;
  bool post = StartsWithNoCase(fd, "Post:");
  if (!post && !StartsWithNoCase(fd, "Post-To:") && !StartsWithNoCase(fd, "Anon-Post-To:"))
    return true;
  if (post && c.found && c.CapabilityChecks() && !c.Has(" post ")) {
    if (c.req.silent && !c.req.linkOnly) return false;
    if (!c.req.silent) {
      // Any earlier accepted warning about this remailer covers the posting question too.
      const std::string key = "%%%" + c.r.name;
      auto& confirmed = St().chain.ConfirmedWarnings;
      if (!confirmed.AnyEndsWith(key) &&
          !Ask(c.r.name + " " + Lang(LangId::DoesNotSupport) + " post", mb::Information,
               LangId::RemailerCapabilityWarning))
        return false;
      confirmed.Add(key);
    }
  }
  if (!post) c.req.directives = fd + "\r\n" + c.req.directives;
  // With the destination emptied, a line such as "Anon-To: $final" has no value left and is
  // dropped by RewriteDirectives.
  fd.clear();
  return true;
}

bool CheckMiddleman(Context& c) {
  if (!c.Has(" middle ") || !c.warnings || c.req.silent || c.req.linkOnly) return true;
  if (SafeVal(St().Cnf[CnfSec::Books][CnfBooks::MiddlemanWarning]) != 1 || !c.nextText.empty())
    return true;
  return Ask(c.r.name + c.label + Lang(LangId::MiddlemanRemailer), mb::Exclamation,
             LangId::RemailerWarning);
}

// Asks about a directive problem; false when the check fails.
bool ReportDirectiveProblem(Context& c, std::string problem) {
  if (c.req.silent) return false;
  if (problem.find("\r\n") == std::string::npos) problem = c.r.name + c.label + problem;
  // This key ends in "%%%" without the name, so accepting it does not answer the posting question,
  // which looks for keys ending in "%%%" and the name.
  const std::string key = problem + "%%%";
  auto& confirmed = St().chain.ConfirmedWarnings;
  if (!confirmed.Has(key)) {
    std::string text =
        problem + "\r\r" + CapabilityLetters(c.r.caps) + "\r" + NormalizeCaps(c.r.caps, 0);
    if (!Ask(text, mb::Information, LangId::RemailerCapabilityWarning)) return false;
  }
  confirmed.Add(key);
  return true;
}

// Puts one line into the rewritten text: destinations first (the last written first), the
// test line kept for the end, the padding amount taken out.
void OutputLine(Context& c, const std::string& key, const std::string& value) {
  std::string k = Lower(key);
  // A random hop or a list of several targets means that the next remailer may not be reached
  // directly from here, so CheckNextPair then has nothing to test.
  if (k == "rand-hop" || k == "rhop" || k == "randhop" ||
      ((k == "remix-to" || k == "encrypt-to") && Contains(value, ",")))
    c.forwardsDirectly = false;
  std::string line = key + ": " + value + "\r\n";
  if (k == "%%%%garbage") {
    c.res.padding = value;
  } else if (k == "test-to") {
    c.testLine = line;
  } else if (k == "anon-to" || k == "null" || k == "remail-to" || k == "encrypt-to" ||
             k == "remix-to" || k == "request-remailing-to" || k == "post-to" ||
             k == "anon-post-to") {
    ++c.destinations;
    c.res.directives = line + c.res.directives;
  } else {
    c.res.directives += line;
  }
}

std::string ReplaceVariables(const Context& c, std::string value) {
  for (const char* v : {"$next", "$Next", "$NEXT"}) value = ReplaceAll(value, v, c.nextText);
  for (const char* v : {"$final", "$Final", "$FINAL"})
    value = ReplaceAll(value, v, c.finalDestination);
  return TrimLeft(value);
}

bool RewriteDirectives(Context& c) {
  std::string text = c.req.directives;
  std::vector<std::string> lines;
  long last = SplitLines(text, lines, 200, false);
  bool checks = !c.req.skipDirectiveChecks && c.found && c.CapabilityChecks();
  for (long i = 0; i <= last; ++i) {
    const std::string& l = lines[static_cast<std::size_t>(i)];
    std::size_t colon = l.find(':');
    if (colon == std::string::npos) continue;
    std::string key = Trim(l.substr(0, colon));
    std::string value = ReplaceVariables(c, l.substr(colon + 1));
    // A line whose variable had nothing to stand for, such as "Anon-To: $next" without a next hop,
    // disappears here.
    if (value.empty()) continue;
    if (checks) {
      std::string problem = hopcheck::DirectiveProblem(c, key, value);
      if (!problem.empty() && !ReportDirectiveProblem(c, problem)) return false;
    }
    OutputLine(c, key, value);
  }
  return true;
}

bool FinishDirectives(Context& c) {
  bool link = c.req.linkOnly;
  c.res.directives += c.testLine;
  if (!link && SafeVal(c.res.padding) > 0 && !HasLineStarting(c.res.directives, "cutmarks:"))
    c.res.directives += "Cutmarks: -----BEGIN GARBAGE-----\r\n";
  // A later test overwrites the finding of an earlier one, so at most one problem is reported.
  std::string problem;
  if (c.found && c.destinations > 1 && !link && !c.Has(" ext "))
    problem = Lang(LangId::MoreThanOneDestinationLine) + " (ext)";
  if (!link && c.req.chainType == chaintype::Cypherpunk && c.destinations == 0)
    problem = Lang(LangId::NoDestinationDirective);
  if (!link && !c.Has(" hybrid ") && c.req.chainType == chaintype::Mixmaster && c.found &&
      !c.res.directives.empty())
    problem = Lang(LangId::MixmasterRemailerWithoutHybridCapability);
  if (problem.empty()) return true;
  if (c.req.silent) return false;
  // Ending the key with the name means that accepting it also covers a later posting question
  // about this remailer.
  const std::string key = problem + "%%%" + c.r.name;
  auto& confirmed = St().chain.ConfirmedWarnings;
  if (c.warnings && !confirmed.Has(key) &&
      !Ask(c.r.name + c.label + problem, mb::Information, LangId::RemailerCapabilityWarning))
    return false;
  confirmed.Add(key);
  return true;
}

// Step 8: the message-expiry lines a reply block asks capable hops to enforce.
void ApplyLimits(Context& c) {
  HopLimitRecord& l = c.limits;
  if (!c.Has(" max ") || !c.found || !l.enabled) return;
  std::string& out = c.res.directives;
  // A limit line already in the directives, in either spelling, takes precedence over the record.
  if (!l.size.empty() && !HasLineStarting(out, "maxsize: ") && !HasLineStarting(out, "max-size: "))
    out += "Max-Size: " + l.size + "\r\n";
  if (!l.count.empty() && !HasLineStarting(out, "maxcount: ") &&
      !HasLineStarting(out, "max-count: "))
    out += "Max-Count: " + l.count + "\r\n";
  if (!HasLineStarting(out, "maxdate: ") && !HasLineStarting(out, "max-date: ")) {
    // Relative hours win over a fixed date, and up to 7 random hours are added: 48 hours and a
    // draw of 0.5 give 51.5 / 24, about 2.15 days from now.
    double hours = SafeVal(l.hoursFromNow);
    if (hours != 0)
      out += "Max-Date: " + FormatMailDate(0, SafeNow() + (7 * RandomUnit() + hours) / 24) + "\r\n";
    else if (!l.fixedDate.empty())
      out += "Max-Date: " + l.fixedDate + "\r\n";
  }
  // Set even when the lines were already there, to tell the caller that this hop handles the
  // limits.
  l.applied = true;
}

bool CheckNextPair(Context& c) {
  if (!c.found || !c.forwardsDirectly || c.nextName.empty()) return true;
  int kind = c.req.chainType == chaintype::NymServer ? 1 : c.req.chainType + 1;
  if (!IsPairExcluded(c.r.name, c.nextName, kind)) return true;
  if (c.req.silent) return false;
  return !c.warnings ||
         Ask(c.r.name + c.label + Lang(LangId::ListedBrokenChainNextRemailer) + " " + c.nextName,
             mb::Information, LangId::RemailerCapabilityWarning);
}

// The number written after " klen", in bytes; kept within the 32-bit range callers use.
long SizeLimit(const std::string& caps) {
  std::size_t k = caps.find(" klen");
  if (k == std::string::npos) return 0;
  // " klen64" gives 65536; chain resolution treats a result of 0 as no limit.
  double bytes = std::round(SafeVal(caps.substr(k + 5)) * 1024);
  // Written as a negated comparison, so that a value that is not a number lands here as well.
  if (!(bytes > -2147483648.0)) return -2147483647 - 1;
  return bytes > 2147483647.0 ? 2147483647 : static_cast<long>(bytes);
}

}  // namespace

bool CheckHop(HopCheckRequest& request, HopCheckResult& result, HopLimitRecord& limits,
              RemailerLookup* lookup) {
  RemailerLookup direct;
  result = HopCheckResult{};
  // Reset before anything can fail, so the caller does not read a mark left by an earlier hop.
  limits.applied = false;
  Context c(request, result, limits, lookup ? *lookup : direct);
  c.label = Label(request.blockNumber, request.hopNumber);
  c.warnings = request.warnings;
  c.finalDestination = request.finalDestination;

  if (!CheckRemailer(c)) return false;
  ReadNextHop(c);
  if (!CheckPosting(c) || !CheckMiddleman(c) || !RewriteDirectives(c) || !FinishDirectives(c))
    return false;
  // Runs after FinishDirectives, which objects to directives for a Mixmaster remailer without "
  // hybrid "; limit lines added earlier would count as such directives.
  ApplyLimits(c);
  if (!CheckNextPair(c)) return false;
  result.sizeLimit = SizeLimit(c.r.caps);
  // Silent checks consult the statistics of a found remailer whatever the user's setting; link
  // checks skip them.
  bool stats = !request.linkOnly && c.found &&
               (request.silent ||
                (SafeVal(St().Cnf[CnfSec::Books][CnfBooks::StatsWarnings]) != 0 && c.warnings));
  return !stats || CheckHopStatistics(c.r, request.chainType, request.silent, c.label);
}

}  // namespace zvl
