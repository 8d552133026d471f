// Our pgp program beside the gpg call it stands for: 10 KB encrypted to one recipient
// (`pgp +bat -eat` / `gpg --batch -ea`) and decrypted again (`pgp +bat` / `gpg --batch -d`),
// each a program started and waited for, in a throwaway GnuPG home with an unprotected key.
// Prints the ratio of the wall times (the goal is at most 1.3), and per run the processor time
// of the started programs (child_cpu_ms), which a busy machine disturbs less. After the
// benchmarks the two programs run in turn (gpg, pgp, gpg, pgp, ...; ZVL_BENCH_ROUNDS rounds,
// 40 by default), so that a load that comes and goes falls on both alike, and the medians
// give the verdict.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "spawn_quietly.h"

namespace {

namespace fs = std::filesystem;

fs::path g_dir;  // the GnuPG home; the files lie beside it

bool Run(const std::vector<std::string>& args, double* cpuMs = nullptr) {
  const pid_t pid = zvl::bench::SpawnQuietly(args);
  if (pid < 0) return false;
  int status = 0;
  rusage ru{};
  while (wait4(pid, &status, 0, &ru) < 0) {
  }
  if (cpuMs)
    *cpuMs = (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 +
             (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string File(const char* name) { return (g_dir.parent_path() / name).string(); }

double ChildCpuMs() {
  rusage ru{};
  getrusage(RUSAGE_CHILDREN, &ru);
  return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 +
         (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
}

void Repeat(benchmark::State& state, const std::vector<std::string>& args) {
  double cpu = ChildCpuMs();
  for (auto _ : state) {
    if (!Run(args)) {
      state.SkipWithError(("failed: " + args[0] + " " + args[1] + " " + args[2]).c_str());
      return;
    }
  }
  state.counters["child_cpu_ms"] =
      benchmark::Counter(ChildCpuMs() - cpu, benchmark::Counter::kAvgIterations);
}

// ZVL_BENCH_PGP names another pgp program to measure (an earlier build, for comparison).
const std::string kPgp =
    std::getenv("ZVL_BENCH_PGP") ? std::getenv("ZVL_BENCH_PGP") : std::string(ZVL_BIN_DIR) + "/pgp";

std::vector<std::string> EncryptGpg() {
  return {"gpg", "--batch",       "--yes",          "-ea", "-r", "bench@example.org",
          "-o",  File("gpg.asc"), File("plain.txt")};
}
std::vector<std::string> EncryptPgp() {
  return {kPgp, "+bat", "-eat", File("plain.txt"), "bench@example.org", "-o", File("pgp.asc")};
}
std::vector<std::string> DecryptGpg() {
  return {"gpg", "--batch", "--yes", "-d", "-o", File("gpg.out"), File("message.asc")};
}
std::vector<std::string> DecryptPgp() {
  return {kPgp, "+bat", File("message.asc"), "-o", File("pgp.out")};
}

void BM_EncryptGpg(benchmark::State& s) { Repeat(s, EncryptGpg()); }
void BM_EncryptPgp(benchmark::State& s) { Repeat(s, EncryptPgp()); }
void BM_DecryptGpg(benchmark::State& s) { Repeat(s, DecryptGpg()); }
void BM_DecryptPgp(benchmark::State& s) { Repeat(s, DecryptPgp()); }
// One program start that does nothing: what any program of our own in front of gpg costs at
// least on this machine.
void BM_StartTrue(benchmark::State& s) { Repeat(s, {"true", "", ""}); }
BENCHMARK(BM_StartTrue)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncryptGpg)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncryptPgp)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecryptGpg)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecryptPgp)->UseRealTime()->Unit(benchmark::kMillisecond);

// Keeps the wall time of every benchmark for the ratios.
class Reporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> wall;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred)
        wall[r.benchmark_name().substr(0, r.benchmark_name().find('/'))] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

constexpr double kGoal = 1.3;

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The two commands in turn, `rounds` times; prints the medians and whether pgp stays within
// the goal. False when a run failed or the goal is missed.
bool Alternate(const char* op, const std::vector<std::string>& gpg,
               const std::vector<std::string>& pgp, int rounds) {
  std::vector<double> wall[2], cpu[2];
  for (int i = 0; i < rounds; ++i) {
    for (int k = 0; k < 2; ++k) {
      double ms = 0;
      auto start = std::chrono::steady_clock::now();
      if (!Run(k ? pgp : gpg, &ms)) {
        std::printf("%s: a %s run failed\n", op, k ? "pgp" : "gpg");
        return false;
      }
      wall[k].push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count());
      cpu[k].push_back(ms);
    }
  }
  const double w0 = Median(wall[0]), w1 = Median(wall[1]);
  const double c0 = Median(cpu[0]), c1 = Median(cpu[1]);
  const bool met = w0 > 0 && w1 / w0 <= kGoal;
  std::printf(
      "%s, %d rounds in turn, medians: gpg %.1f ms (cpu %.1f), pgp %.1f ms (cpu %.1f): "
      "pgp / gpg = %.2f wall, %.2f cpu; goal <= %.2f %s\n",
      op, rounds, w0, c0, w1, c1, w0 > 0 ? w1 / w0 : 0.0, c0 > 0 ? c1 / c0 : 0.0, kGoal,
      met ? "MET" : "NOT MET");
  return met;
}

bool SetUpHome() {
  char pattern[] = "/tmp/zvl-bench-pgp-XXXXXX";
  if (!mkdtemp(pattern)) return false;
  g_dir = fs::path(pattern) / "gnupg";
  fs::create_directory(g_dir);
  fs::permissions(g_dir, fs::perms::owner_all, fs::perm_options::replace);
  setenv("GNUPGHOME", g_dir.c_str(), 1);
  std::string text;
  for (int i = 0; text.size() < 10240; ++i)
    text += "Line " + std::to_string(i) + " of the message that crosses the chain.\n";
  std::ofstream(File("plain.txt")) << text.substr(0, 10240);
  return Run({"gpg", "--batch", "--passphrase", "", "--quick-gen-key", "Bench <bench@example.org>",
              "ed25519", "sign", "never"}) &&
         Run({"sh", "-c",
              "gpg --batch --passphrase '' --quick-add-key "
              "$(gpg --list-keys --with-colons | awk -F: '/^fpr/{print $10; exit}') cv25519 encr "
              "never"}) &&
         Run({"gpg", "--batch", "--yes", "-ea", "-r", "bench@example.org", "-o",
              File("message.asc"), File("plain.txt")});
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!SetUpHome()) {
    std::fprintf(stderr, "the GnuPG home could not be set up\n");
    return 1;
  }
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* op : {"Encrypt", "Decrypt"}) {
    auto gpg = reporter.wall.find(std::string("BM_") + op + "Gpg");
    auto pgp = reporter.wall.find(std::string("BM_") + op + "Pgp");
    if (gpg != reporter.wall.end() && pgp != reporter.wall.end() && gpg->second > 0)
      std::printf("%s: pgp / gpg = %.2f\n", op, pgp->second / gpg->second);
  }
  auto start = reporter.wall.find("BM_StartTrue");
  auto gpg = reporter.wall.find("BM_EncryptGpg");
  if (start != reporter.wall.end() && gpg != reporter.wall.end() && gpg->second > 0)
    std::printf("Least possible for a program in front of gpg: %.2f\n",
                (gpg->second + start->second) / gpg->second);
  const char* roundsText = std::getenv("ZVL_BENCH_ROUNDS");
  const int rounds = roundsText ? std::max(0, std::atoi(roundsText)) : 40;
  bool met = true;
  if (rounds > 0) {
    met = Alternate("Encrypt", EncryptGpg(), EncryptPgp(), rounds) && met;
    met = Alternate("Decrypt", DecryptGpg(), DecryptPgp(), rounds) && met;
    std::printf("Goal (pgp at most %.1fx the direct gpg call, encrypt and decrypt): %s\n", kGoal,
                met ? "MET" : "NOT MET");
  }
  Run({"gpgconf", "--kill", "all"});
  std::error_code ec;
  fs::remove_all(g_dir.parent_path(), ec);
  benchmark::Shutdown();
  return 0;
}
