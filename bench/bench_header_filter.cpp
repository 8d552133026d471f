// The header-filter matcher runs on every header a stranger sends. Two loads beside glibc's
// fnmatch on the same lower-cased text and patterns: a 64 KB header against 201 filter
// patterns, and the backtracking trap "*a*a*a*a*a*b" on 64 KB of "a".
#include <benchmark/benchmark.h>
#include <fnmatch.h>

#include <string>
#include <vector>

#include "core/header_filter.h"

namespace {

std::string Header() {
  std::string text;
  for (int i = 0; text.size() < 64 * 1024; ++i)
    text += "received: from relay" + std::to_string(i) + ".example.org by mx.example.net; x-id " +
            std::to_string(i * 7919) + "\r\n";
  text.resize(64 * 1024);
  return text;
}

// 201 patterns none of which matches, so every one scans the whole text.
std::vector<std::string> Patterns() {
  std::vector<std::string> p;
  for (int i = 0; i < 201; ++i) p.push_back("*subject: *offer" + std::to_string(i) + "*relay?*#*");
  return p;
}

const std::string kText = Header();
const std::vector<std::string> kPatterns = Patterns();
const std::string kAs(64 * 1024, 'a');
const char kTrap[] = "*a*a*a*a*a*b";

void BM_HeaderFilter201(benchmark::State& state) {
  for (auto _ : state)
    for (const auto& p : kPatterns) benchmark::DoNotOptimize(zvl::HeaderPatternMatch(kText, p));
}
BENCHMARK(BM_HeaderFilter201)->Unit(benchmark::kMillisecond);

void BM_Fnmatch201(benchmark::State& state) {
  // fnmatch knows no "#": the digit class stands in for it.
  std::vector<std::string> patterns;
  for (auto p : kPatterns) {
    p.replace(p.find('#'), 1, "[0-9]");
    patterns.push_back(p);
  }
  for (auto _ : state)
    for (const auto& p : patterns) benchmark::DoNotOptimize(fnmatch(p.c_str(), kText.c_str(), 0));
}
BENCHMARK(BM_Fnmatch201)->Unit(benchmark::kMillisecond);

void BM_HeaderFilterTrap(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(zvl::HeaderPatternMatch(kAs, kTrap));
}
BENCHMARK(BM_HeaderFilterTrap)->Unit(benchmark::kMicrosecond);

void BM_FnmatchTrap(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(fnmatch(kTrap, kAs.c_str(), 0));
}
BENCHMARK(BM_FnmatchTrap)->Unit(benchmark::kMicrosecond);

}  // namespace
