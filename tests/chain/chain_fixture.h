#pragma once
// A small remailer directory written for the chain engine's tests: capability lines,
// statistics rows and language texts "L<n>", so messages can be read back by number.
#include <string>

#include "chain/chain_state.h"
#include "core/state.h"
#include "support/state_fixture.h"

namespace zvl::test {

// A statistics row in its fixed columns (name 13, latency history 12, latency 5, uptime
// history 12, uptime 5 and "%").
inline std::string StatsRow(std::string name, const std::string& latency, const std::string& uptime,
                            const std::string& uptimeHistory = "++++++++++++",
                            const std::string& latencyHistory = "++++++++++++") {
  name.resize(13, ' ');
  auto right5 = [](const std::string& s) { return std::string(5 - s.size(), ' ') + s; };
  return name + latencyHistory + "  " + right5(latency) + "   " + uptimeHistory + "  " +
         right5(uptime) + "%";
}

inline std::string CapLine(const std::string& name, const std::string& caps) {
  return "$remailer{\"" + name + "\"} = \"<" + name + "@ex.org> " + caps + "\";";
}

class ChainFixture : public StateFixture {
 public:
  ChainFixture() {
    auto& s = St();
    const char* lines[][2] = {
        {"alpha", "cpunk pgp latent cut ek esub post test ext max hash rhop inflt klen1000"},
        {"beta", "cpunk pgp latent"},
        {"gamma", "cpunk pgp middle latent"},
        {"remixer", "cpunk pgp mix remix latent"},
        {"repgper", "cpunk pgp repgp latent"},
        {"m1", "cpunk pgp mix"},
        {"m2", "cpunk pgp mix"},
        {"m3", "cpunk pgp mix"},
        {"mixhyb", "mix hybrid cut"},
    };
    std::size_t i = 0;
    for (auto& l : lines) s.RString[i++] = CapLine(l[0], l[1]);
    s.RemStats[0][0] = "Last update: Mon 1 Jan 2024";
    s.RemStats[1][0] = "Last update: Tue 2 Jan 2024";
    for (const char* n : {"alpha", "beta", "gamma", "remixer", "repgper", "m1", "m2", "m3"})
      AddStats(0, StatsRow(n, "0:30", "99.0"));
    for (int n : {148, 165, 167, 168, 169, 170, 171, 172, 173, 175, 176, 178, 186,
                  187, 188, 190, 242, 260, 261, 269, 407, 410, 414, 434, 557})
      s.LangText[n] = "L" + std::to_string(n);
  }

  void AddStats(int kind, const std::string& row) {
    auto& rows = St().RemStats[static_cast<std::size_t>(kind)];
    for (std::size_t r = 1; r < rows.size(); ++r)
      if (rows[r].empty()) {
        rows[r] = row;
        return;
      }
  }

  // Replaces the statistics row of `name` (Cypherpunk).
  void SetStats(const std::string& name, const std::string& row) {
    for (auto& r : St().RemStats[0])
      if (r.rfind(name + " ", 0) == 0) r = row;
  }
};

}  // namespace zvl::test
