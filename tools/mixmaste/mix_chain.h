#pragma once
// What ZVL2 hands the client on standard input (the answer file), and the chain it asks for:
// list numbers, 0 for a hop the client draws itself.
#include <map>
#include <string>
#include <vector>

#include "mix_packet.h"
#include "mix_setup.h"

namespace mixmaste {

// The answer file: destination lines, an empty line, header lines, an empty line, chain
// numbers, an empty line, the message file's path.
struct Answer {
  std::vector<std::string> destinations;  // trimmed; "Post:" and "Null:" as the fields spell them
  std::vector<std::string> headers;
  std::vector<int> chain;
  std::string messagePath;
};
bool ParseAnswer(const std::string& text, Answer& out, std::string& error);

// The limits for the hops the client draws ("mixmaste.con": MINREL, MAXLAT, DISTANCE).
struct ChainRules {
  double minUptime = 0;   // MINREL, percent
  double maxLatency = 0;  // MAXLAT, hours; 0: none
  int distance = 2;       // DISTANCE: no remailer twice within this many hops
  bool haveReliability = false;
  std::map<std::string, Reliability> reliability;
};
ChainRules ReadRules(const Config& config);

// The list with the keys of the ring; remailers whose key is missing or broken stay listed
// with `usable` false and the reason.
struct Candidate {
  Remailer entry;
  Hop hop;
  bool usable = false;
  std::string problem;
};
std::vector<Candidate> Candidates(const std::vector<Remailer>& list,
                                  const std::map<std::string, std::vector<std::string>>& ring);

// Checks the asked chain: every number listed, every listed hop with a usable key, at most 20
// hops. Then draws the exit when it is random (not "middle", posting for a post), so all copies
// and chunks share it. `picked` gets the list index of every fixed hop and the exit, -1 for
// hops still to draw.
bool PlanChain(const std::vector<int>& numbers, const std::vector<Candidate>& candidates,
               const ChainRules& rules, bool post, std::vector<int>& picked, std::string& error);

// Draws the hops still open in `picked` (a fresh copy for every packet).
bool DrawHops(std::vector<int>& picked, const std::vector<Candidate>& candidates,
              const ChainRules& rules, std::string& error);

}  // namespace mixmaste
