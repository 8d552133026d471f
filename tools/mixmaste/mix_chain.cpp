/*
 * Turns the answer file into a chain of list entries that packets can be built for. ParseAnswer
 * splits the text, ReadRules loads the limits for random hops, and Candidates joins each listed
 * remailer with its key. PlanChain then settles the fixed hops and the exit once, and DrawHops
 * fills the remaining gaps in a copy of that plan. Both share `picked`, which holds indexes into
 * the candidates, not list numbers, with -1 for an open hop, so the candidates must keep their
 * order between the two calls.
 */
#include "mix_chain.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/random.h"

namespace mixmaste {

namespace {

// Strips blanks and tabs only. A string of nothing else returns early, since find_first_not_of
// then gives npos, which substr would reject.
std::string Trimmed(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// Only s is lowered, so prefix must be given in lower case or it cannot match.
bool StartsNoCase(const std::string& s, const std::string& prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

// "Post: groups" and "Null:" as the exit reads them: "post: groups", "null:".
std::string DestinationField(const std::string& line) {
  std::string d = Trimmed(line);
  for (const char* kind : {"post:", "null:"})
    if (StartsNoCase(d, kind)) {
      // Both kinds are 5 characters long, hence substr(5). "Post:  alt.test " becomes "post:
      // alt.test", and "NULL:" becomes "null:" with no blank after it.
      std::string rest = Trimmed(d.substr(5));
      return std::string(kind) + (rest.empty() ? "" : " " + rest);
    }
  return d;
}

bool HasFlag(const Remailer& r, char flag) { return r.flags.find(flag) != std::string::npos; }

// Whether list entry `index` may stand at `pos`: a usable key, the reliability limits, and
// not the same remailer as any hop within the distance.
bool Fits(const std::vector<int>& picked, std::size_t pos, int index,
          const std::vector<Candidate>& candidates, const ChainRules& rules) {
  const Candidate& c = candidates[static_cast<std::size_t>(index)];
  if (!c.usable) return false;
  // The limits count only when reliability figures were loaded and at least one limit is set. From
  // then on a remailer without figures is refused, as nothing shows that it meets the limit.
  if (rules.haveReliability && (rules.minUptime > 0 || rules.maxLatency > 0)) {
    std::string name = c.entry.name;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    auto it = rules.reliability.find(name);
    if (it == rules.reliability.end()) return false;
    if (rules.minUptime > 0 && it->second.uptime < rules.minUptime) return false;
    // A negative latency is refused too, because it would otherwise pass as lower than the limit.
    if (rules.maxLatency > 0 &&
        (it->second.latencyHours < 0 || it->second.latencyHours > rules.maxLatency))
      return false;
  }
  // Looks both ways, since fixed hops and the exit may already stand after pos. With distance 2,
  // position 3 is compared with positions 1, 2, 4 and 5; with distance 0 nothing is compared. The
  // test is on the address, so two list entries with one address count as the same remailer.
  for (std::size_t j = 0; j < picked.size(); ++j) {
    const std::size_t gap = j > pos ? j - pos : pos - j;
    if (j != pos && picked[j] >= 0 && gap <= static_cast<std::size_t>(rules.distance) &&
        candidates[static_cast<std::size_t>(picked[j])].entry.address == c.entry.address)
      return false;
  }
  return true;
}

// Collects the entries that fit and takes one at random with equal chance. An exit must not carry
// the flag M, and for a post it must carry N. When nothing fits, picked stays as it was and error
// names the hop, counted from 1.
bool Draw(std::vector<int>& picked, std::size_t pos, const std::vector<Candidate>& candidates,
          const ChainRules& rules, bool exit, bool post, std::string& error) {
  std::vector<int> fitting;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const Remailer& r = candidates[i].entry;
    if (exit && (HasFlag(r, 'M') || (post && !HasFlag(r, 'N')))) continue;
    if (Fits(picked, pos, static_cast<int>(i), candidates, rules))
      fitting.push_back(static_cast<int>(i));
  }
  if (fitting.empty()) {
    error = "no listed remailer fits random hop " + std::to_string(pos + 1);
    return false;
  }
  picked[pos] = fitting[zvl::RandomBelow(static_cast<std::uint32_t>(fitting.size()))];
  return true;
}

}  // namespace

bool ParseAnswer(const std::string& text, Answer& out, std::string& error) {
  out = Answer{};
  std::vector<std::string> lines = SplitLines(text);
  std::size_t i = 0;
  for (; i < lines.size() && !lines[i].empty(); ++i)
    if (!Trimmed(lines[i]).empty()) out.destinations.push_back(DestinationField(lines[i]));
  for (++i; i < lines.size() && !lines[i].empty(); ++i) out.headers.push_back(lines[i]);
  for (++i; i < lines.size() && !lines[i].empty(); ++i) {
    std::string n = Trimmed(lines[i]);
    // Digits only, so a minus sign is refused, and at most six of them, so atoi cannot overflow. A
    // line of blanks is an error here, while among the destinations it is skipped.
    if (n.empty() || n.size() > 6 || n.find_first_not_of("0123456789") != std::string::npos) {
      error = "the chain holds \"" + lines[i] + "\", which is not a list number";
      return false;
    }
    out.chain.push_back(std::atoi(n.c_str()));
  }
  if (++i < lines.size()) out.messagePath = lines[i];
  if (out.destinations.empty() || out.chain.empty() || out.messagePath.empty()) {
    error = "the answer file lacks destinations, a chain or the message file";
    return false;
  }
  return true;
}

ChainRules ReadRules(const Config& config) {
  ChainRules r;
  r.minUptime = std::atof(config.Get("MINREL", "0").c_str());
  double lat = LatencyHours(config.Get("MAXLAT", ""));
  r.maxLatency = lat > 0 ? lat : 0;
  // A negative distance is raised to 0, because Fits converts it to an unsigned type, where it
  // would become huge and forbid every repeat.
  r.distance = std::max(0, std::atoi(config.Get("DISTANCE", "2").c_str()));
  std::string error;
  // A failed read is not passed on: haveReliability goes false and random hops are drawn without
  // the uptime and latency limits.
  if (!ReadReliability(config.FilePath("RELLIST", "mixmaste.htm"), r.reliability, r.haveReliability,
                       error))
    r.haveReliability = false;
  return r;
}

// Gives one candidate for each list entry, in list order, broken ones included, so that PlanChain
// can say why a requested remailer cannot be used. The address length is checked here because
// Field in the packet code relies on it.
std::vector<Candidate> Candidates(const std::vector<Remailer>& list,
                                  const std::map<std::string, std::vector<std::string>>& ring) {
  std::vector<Candidate> out;
  for (const auto& r : list) {
    Candidate c;
    c.entry = r;
    c.hop.address = r.address;
    auto it = ring.find(r.keyId);
    if (it == ring.end()) {
      c.problem = "the key " + r.keyId + " of " + r.name + " is not in the key ring";
    } else if (r.address.size() > kFieldBytes) {
      c.problem = "the address of " + r.name + " is longer than 80 bytes";
    } else if (ParseKey(r.keyId, it->second, c.hop.key, c.problem)) {
      // The key id is computed afresh from the key material as 16 raw bytes, the form a header
      // section carries; r.keyId is the text used for the ring lookup.
      c.hop.keyId = Md5(c.hop.key.modulus + c.hop.key.exponent);
      c.usable = true;
    }
    out.push_back(c);
  }
  return out;
}

// Fixed hops need only be listed and usable; the limits and the distance are not applied to them.
// They are all placed before the exit is drawn, so that the draw can keep its distance from them.
// The numbers {3, 0, 0} leave picked as the index of remailer 3, then -1, then the drawn exit.
bool PlanChain(const std::vector<int>& numbers, const std::vector<Candidate>& candidates,
               const ChainRules& rules, bool post, std::vector<int>& picked, std::string& error) {
  if (numbers.empty() || numbers.size() > kMaxHops) {
    error = "a chain has 1 to 20 hops, not " + std::to_string(numbers.size());
    return false;
  }
  picked.assign(numbers.size(), -1);
  for (std::size_t pos = 0; pos < numbers.size(); ++pos) {
    if (numbers[pos] == 0) continue;
    auto it = std::find_if(candidates.begin(), candidates.end(),
                           [&](const Candidate& c) { return c.entry.number == numbers[pos]; });
    if (it == candidates.end()) {
      error = "hop " + std::to_string(pos + 1) + ": no remailer has the number " +
              std::to_string(numbers[pos]);
      return false;
    }
    if (!it->usable) {
      error = "hop " + std::to_string(pos + 1) + ": " + it->problem;
      return false;
    }
    picked[pos] = static_cast<int>(it - candidates.begin());
  }
  const std::size_t last = numbers.size() - 1;
  return picked[last] >= 0 || Draw(picked, last, candidates, rules, true, post, error);
}

// Works from the first hop to the last, so each draw sees the earlier ones as well as the fixed
// hops after it. The exit is already set, so the flags M and N play no part. A failure can leave
// picked partly filled.
bool DrawHops(std::vector<int>& picked, const std::vector<Candidate>& candidates,
              const ChainRules& rules, std::string& error) {
  for (std::size_t pos = 0; pos < picked.size(); ++pos)
    if (picked[pos] < 0 && !Draw(picked, pos, candidates, rules, false, false, error)) return false;
  return true;
}

}  // namespace mixmaste
