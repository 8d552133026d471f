// Chain resolution as the queueing run calls it for every part with AUTO hops (up to four
// attempts a part): a five-hop all-AUTO chain over a full directory of 301 capability lines,
// 300 statistics rows and a 301-line Mixmaster list. Goal: well under 50 ms a call.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "chain/chain_resolve.h"
#include "core/state.h"
#include "silent_ui.h"

namespace {

std::string Name(int i) { return "rem" + std::to_string(i); }

// Builds one statistics line with the name padded to 13 columns. Every seventh remailer gets a
// latency of 9:00 and every eleventh an uptime of 80.0%, so rem7 is slow, rem11 is unreliable and
// rem77 is both.
std::string Row(const std::string& name, int i) {
  std::string n = name;
  n.resize(13, ' ');
  std::string latency = i % 7 == 0 ? " 9:00" : " 0:20";
  return n + "+++++*++++++" + "  " + latency + "   " + "++++++++++++" + "  " +
         (i % 11 == 0 ? " 80.0" : " 99.9") + "%";
}

// A directory of 301 remailers; every fifth is a middleman, every third posts.
void FillDirectory(const std::filesystem::path& folder) {
  zvl::ResetState();
  // Static because the state keeps a pointer to it after this function returns.
  static zvl::bench::SilentUi ui(zvl::mb::No);
  auto& s = zvl::St();
  s.ui = &ui;
  std::ofstream mix(folder / "type2.lis", std::ios::binary);
  for (int i = 0; i < 301; ++i) {
    std::string caps = "cpunk pgp mix latent cut ek hash klen" + std::to_string(100 + i);
    // Multiples of 15, such as rem0 and rem15, carry both the middleman and the posting words.
    if (i % 5 == 0) caps += " middle";
    if (i % 3 == 0) caps += " post ext max test";
    s.RString[static_cast<std::size_t>(i)] =
        "$remailer{\"" + Name(i) + "\"} = \"<" + Name(i) + "@example.org> " + caps + "\";";
    // Slot 0 holds the "Last update" line, so remailer i goes to slot i + 1. The last one, rem300,
    // has a capability line but no statistics.
    if (i < 300) {
      s.RemStats[0][static_cast<std::size_t>(i + 1)] = Row(Name(i), i);
      s.RemStats[1][static_cast<std::size_t>(i + 1)] = Row(Name(i), i);
    }
    // The same every-fifth rule as in the capability lines, so both lists agree on who is a
    // middleman.
    mix << Name(i) << " " << Name(i) << "@example.org K" << i << " 2.0.4 "
        << (i % 5 == 0 ? "MN" : "N") << "\r\n";
  }
  s.RemStats[0][0] = s.RemStats[1][0] = "Last update: Mon 1 Jan 2024";
  // Both chain types get the same limits, set so that the 80.0% rows fall below 90 and the 9:00
  // rows exceed 4:00.
  s.Cnf[zvl::CnfSec::Remailers][zvl::CnfRemailers::CpunkMinReliability] =
      s.Cnf[zvl::CnfSec::Remailers][zvl::CnfRemailers::MixMinReliability] = "90";
  s.Cnf[zvl::CnfSec::Remailers][zvl::CnfRemailers::CpunkMaxLatency] =
      s.Cnf[zvl::CnfSec::Remailers][zvl::CnfRemailers::MixMaxLatency] = "4:00";
  s.Cnf[zvl::CnfSec::Remailers][zvl::CnfRemailers::CpunkMinDistance] =
      s.Cnf[zvl::CnfSec::Remailers][zvl::CnfRemailers::MixDistance] = "2";
  s.Cnf[zvl::CnfSec::Remailers][zvl::CnfRemailers::HistoryCheck] = "1";
  s.Cnf[zvl::CnfSec::Remailers][zvl::CnfRemailers::MixFolder] = folder.string();
  s.Cnf[zvl::CnfSec::Remailers][zvl::CnfRemailers::MixListFile] = "type2.lis";
}

// The directory is filled before the timed loop, so only resolving and building the small hop
// vector are measured. The list file is closed when FillDirectory returns, hence complete before
// the first call.
void Resolve(benchmark::State& state, int chainType) {
  auto folder =
      std::filesystem::temp_directory_path() / ("zvl-bench-chain-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  FillDirectory(folder);
  std::vector<std::string> directives(
      5, chainType == 0 ? "Anon-To: $next\r\nLatent-Time: +0:10\r\n" : "");
  if (chainType == 0) directives.back() = "Anon-To: $final\r\n";
  zvl::ChainResolveRequest q;
  q.hopCount = 5;
  q.chainType = chainType;
  q.destination = "someone@example.net";
  q.messageSize = 20000;
  for (auto _ : state) {
    // Made anew in each pass, so every call starts from five AUTO entries whatever the previous
    // one wrote.
    std::vector<std::string> hops(5, "AUTO");
    int result = zvl::ResolveChain(hops, directives, q);
    // Only -1 counts as success here.
    if (result != -1) state.SkipWithError("the chain did not resolve");
    benchmark::DoNotOptimize(hops);
  }
  std::filesystem::remove_all(folder);
}

void BM_ResolveCypherpunk(benchmark::State& state) { Resolve(state, 0); }
// Type 1 runs with five empty directives.
void BM_ResolveMixmaster(benchmark::State& state) { Resolve(state, 1); }

BENCHMARK(BM_ResolveCypherpunk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResolveMixmaster)->Unit(benchmark::kMillisecond);

}  // namespace
