// The capability rules of single directive lines in the hop check.
#include <map>
#include <vector>

#include "chain/hop_check_context.h"
#include "chain/hop_stats.h"
#include "chain/text_helpers.h"
#include "core/language.h"
#include "core/util_text.h"

namespace zvl::hopcheck {

using namespace chaintext;

namespace {

// Directives that need one capability word, and what is said when it is missing.
struct NeededWord {
  // Looked up as a plain substring of the capability line, so the blanks are part of the rule: "
  // ek " does not match "ekx", while " rhop" and " inflt" leave the end open and match words that
  // carry a number, such as "rhop20".
  const char* word;
  const char* suffix;  // after the key in the problem text
};

// Keys are lower case because DirectiveProblem lower-cases the directive name before the search; a
// key added in mixed case would not match.
const std::map<std::string, NeededWord>& SimpleRules() {
  static const std::map<std::string, NeededWord> rules = {{"latent", {" latent ", ""}},
                                                          {"latent-time", {" latent ", ""}},
                                                          {"cutmarks", {" cut ", ""}},
                                                          {"encrypt-key", {" ek ", ""}},
                                                          {"encrypt-idea", {" ek ", ""}},
                                                          {"encrypt-3des", {" ekx ", " (ekx)"}},
                                                          {"encrypt-des", {" ekx ", " (ekx)"}},
                                                          {"encrypt-cast", {" ekx ", " (ekx)"}},
                                                          {"encrypt-cast5", {" ekx ", " (ekx)"}},
                                                          {"anon-post-to", {" post ", ""}},
                                                          {"post-to", {" post ", ""}},
                                                          {"test-to", {" test ", ""}},
                                                          {"encrypt-subject", {" esub ", ""}},
                                                          {"rand-hop", {" rhop", ""}},
                                                          {"rhop", {" rhop", ""}},
                                                          {"randhop", {" rhop", ""}},
                                                          {"inflate", {" inflt", ""}},
                                                          {"maxdate", {" max ", ""}},
                                                          {"max-date", {" max ", ""}},
                                                          {"maxsize", {" max ", ""}},
                                                          {"max-size", {" max ", ""}},
                                                          {"maxcount", {" max ", ""}},
                                                          {"max-count", {" max ", ""}}};
  return rules;
}

// The entries of a Remix-To or Encrypt-To value: after its first ";", split at "," and line
// ends, blank entries skipped, at most 51, each trimmed and lower-cased.
std::vector<std::string> ListEntries(const std::string& value) {
  // Without a ";" the whole value is the list: "a, b" and "x; a, b" both give the entries a and b.
  std::size_t semi = value.find(';');
  std::string text =
      ReplaceAll(semi == std::string::npos ? value : value.substr(semi + 1), ",", "\r\n");
  std::vector<std::string> lines;
  long last = SplitLines(text, lines, 50, false);
  std::vector<std::string> entries;
  for (long i = 0; i <= last; ++i)
    entries.push_back(Lower(Trim(lines[static_cast<std::size_t>(i)])));
  return entries;
}

// The rules of a Remix-To (remix) or Encrypt-To (re-encryption) list.
std::string ListProblems(const Context& c, const std::string& key, const std::string& value,
                         bool remix) {
  const std::string lead = c.r.name + c.label;
  std::string problems;
  auto add = [&](const std::string& text) { problems += lead + text + "\r\n"; };
  // Turns the chain type into a section of the broken-chain text: Cypherpunk 0 becomes 1 (type I),
  // Mixmaster 1 becomes 2 (type II), and a nym server's 3 is above the range IsPairExcluded
  // searches, so it excludes nothing.
  int kind = c.req.chainType + 1;
  // These three tests concern what the hop's own remailer can do; a link-only check skips them and
  // goes on to the hand-over from entry to entry.
  if (!c.req.linkOnly) {
    if (remix ? !c.Has(" remix ") && !c.Has(" remix2 ") : !c.Has(" repgp ") && !c.Has(" repgp2 "))
      add(Lang(LangId::DoesNotSupport) + " " + key);
    if (!c.Has(" ext ") && Contains(value, ","))
      add(Lang(LangId::ListsMoreThanOneRemailer) + " (ext)");
    // ".remix" and ".repgp" take the place of a remailer name in the pair text, so a pair such as
    // "(name .remix)" bars that remailer from this kind of hand-over as a whole.
    if (IsPairExcluded(c.r.name, remix ? ".remix" : ".repgp", kind))
      add(Lang(remix ? LangId::CannotHandMessagesMixmasterNetwork
                     : LangId::CannotReEncryptOtherRemailers));
  }
  std::vector<std::string> entries = ListEntries(value);
  // The message passes from the hop to the first entry and then down the list, so the pairs tested
  // for hop a with the list "b, c" are (a b) and (b c).
  std::string previous = c.r.name;
  for (std::size_t o = 0; o < entries.size(); ++o) {
    const std::string& e = entries[o];
    bool last = o + 1 == entries.size();
    if (!e.empty() && e != "random") {
      // Find takes its search text by non-const reference; the copy keeps the entry unchanged for
      // the comparison with the next hop below.
      std::string search = e;
      RemailerInfo hit;
      if (c.lookup.Find(search, rk::Any, hit)) {
        auto lacks = [&](const char* w) { return hit.caps.find(w) == std::string::npos; };
        // A Remix-To entry needs " mix " and an unbroken type-II pair; the last one also needs "
        // cpunk " and no ".remix" pair in the type-I section. An Encrypt-To entry needs " cpunk ",
        // " pgp " and an unbroken type-I pair, and the last one no ".repgp" pair either.
        bool bad = remix ? IsPairExcluded(previous, hit.name, 2) || lacks(" mix ") ||
                               (last && (IsPairExcluded(".remix", hit.name, 1) || lacks(" cpunk ")))
                         : IsPairExcluded(previous, hit.name, 1) || lacks(" cpunk ") ||
                               lacks(" pgp ") || (last && IsPairExcluded(".repgp", hit.name, 1));
        if (bad)
          add(": " + hit.name + " " +
              Lang(remix ? LangId::CannotReceiveRemixHandOver
                         : LangId::CannotReceiveEncryptHandOver));
      }
      previous = hit.name;
    }
    // The list has to end at the next hop of the chain. A last entry "random" cannot be matched to
    // it and counts as a problem, and so does a list on a hop that has no next hop. Entries are
    // lower-cased, so nextName and nextAddress must be lower case too.
    if (last && (c.nextText.empty() || e == "random" || (e != c.nextName && e != c.nextAddress)))
      add(Lang(LangId::DoesNotForwardNextHop) + "  [" + key + "]");
    // Without " ext " the entries must be addresses, "auto" excepted. Remix-To reports each plain
    // name, Encrypt-To reports the problem once: two names give two lines in the first case and
    // one in the second.
    if (!c.req.linkOnly && !c.Has(" ext ") && e != "auto" && (!Contains(e, "@") || e == "random")) {
      if (remix)
        add(Lang(LangId::UsesRemailerNameInsteadAddress) + " " + key + "  (ext)");
      else if (!Contains(problems, lead + Lang(LangId::UsesRemailerNameInsteadAddress) + " (ext)"))
        add(Lang(LangId::UsesRemailerNameInsteadAddress) + " (ext)");
    }
  }
  return problems;
}

// The rules of a destination line that names where the hop sends the message.
std::string AddressProblem(const Context& c, const std::string& key, const std::string& value) {
  // When the address of the next hop is not known it counts as held, so the forwarding test below
  // cannot fail.
  bool holdsNext = c.nextAddress.empty() || ContainsNoCase(value, c.nextAddress);
  if (!c.nextText.empty() && !holdsNext && Lower(value) != c.nextName)
    return Lang(LangId::DoesNotForwardNextHop) + "  [" + key + "]";
  if (!c.req.linkOnly && !c.Has(" ext ") && Lower(value) != "auto" && !Contains(value, "@"))
    return Lang(LangId::UsesRemailerNameInsteadAddress) + " " + key + " (ext)";
  return "";
}

}  // namespace

std::string DirectiveProblem(const Context& c, const std::string& key, const std::string& value) {
  std::string k = Lower(key);
  if (k == "remix-to" || k == "encrypt-to") return ListProblems(c, key, value, k == "remix-to");
  if (k == "anon-to" || k == "remail-to" || k == "request-remailing-to")
    return AddressProblem(c, key, value);
  // List and destination lines are handled above this exit because they decide how the hop
  // forwards; a link-only check leaves out the capability rules that follow.
  if (c.req.linkOnly) return "";
  if (k == "%%%%garbage") {
    // Padding needs " cut ", and in a Mixmaster chain " hybrid " as well: a remailer with " cpunk
    // cut " passes in a Cypherpunk chain and fails in a Mixmaster one.
    bool ok = c.Has(" cut ") && (c.req.chainType != 1 || c.Has(" hybrid "));
    return ok ? "" : Lang(LangId::DoesNotSupport) + " " + Lang(LangId::PaddingCutMarks);
  }
  auto rule = SimpleRules().find(k);
  // A directive without a rule passes. "Encrypt-3DES" on a remailer lacking " ekx " is reported
  // with the key as written, followed by " (ekx)".
  if (rule == SimpleRules().end() || c.Has(rule->second.word)) return "";
  return Lang(LangId::DoesNotSupport) + " " + key + rule->second.suffix;
}

}  // namespace zvl::hopcheck
