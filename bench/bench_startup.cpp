// ZVL2's start beside an empty Qt main window: from the program's start to the first picture
// of its main window (see first_paint.h for how "shown" is seen from outside), either on a
// display without a window manager (`xvfb-run -a build/bench/bench_startup`), where the
// benchmark maps the windows at once itself, or on a desktop with one (DISPLAY of an Xvfb
// with openbox), where the window manager's own delay before a window is exposed counts too.
//
// ZVL2 starts as a returning user's would: a copy of the installation (the program, its
// tools and data files) whose first run has been answered with the suggested choices (the
// GnuPG library, no Mixmaster folder, statistics every 5 hours, the fetch declined), with a
// message book template in its Books folder, in a home of its own with a GnuPG key pair.
// ZVL_BENCH_ZVL2 names another ZVL2 to time in its place; ZVL_BENCH_OTHER names one more to
// start in turn with the two (an earlier build: a comparison under the same load).
// ZVL_BENCH_WRAP puts a command in front of every program, to count where their instructions
// go up to the shown window, e.g.
// ZVL_BENCH_WRAP="valgrind --tool=callgrind" ZVL_BENCH_ROUNDS=1 --benchmark_filter=none.
//
// After the benchmarks the programs are started in turn, in a random order within each
// round (ZVL_BENCH_ROUNDS rounds, 30 by default), so that a load that comes and goes falls
// on both alike; the medians give the verdict (ZVL2 at most 1.3 times the empty window).
// Beside the wall times each run reports what a busy machine disturbs less: the page faults
// of the program up to the moment it was shown, and its memory then (its processor time is
// reported too, but a virtual machine's stolen time can swell it).
#include <benchmark/benchmark.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "book/book_file.h"
#include "core/config_file.h"
#include "core/first_run.h"
#include "core/language.h"
#include "core/program_data.h"
#include "core/state.h"
#include "first_paint.h"
#include "platform/random.h"
#include "spawn_quietly.h"
#include "support/gnupg_home.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using zvl::bench::StartSample;

zvl::bench::FirstPaintWatcher* g_watcher = nullptr;
fs::path g_app;  // the installation's program folder

const std::string kEmpty = std::string(ZVL_BENCH_DIR) + "/empty_main_window";
std::string Zvl2() { return (g_app / "ZVL2").string(); }
std::string Other() { return (g_app / "ZVL2-other").string(); }

// The words of ZVL_BENCH_WRAP.
std::vector<std::string> Wrapper() {
  std::vector<std::string> words;
  std::istringstream in(std::getenv("ZVL_BENCH_WRAP") ? std::getenv("ZVL_BENCH_WRAP") : "");
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

StartSample Start(const std::string& program) {
  std::vector<std::string> words = Wrapper();
  const int endSignal = words.empty() ? SIGKILL : SIGTERM;
  words.push_back(program);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = zvl::bench::SpawnQuietly(words);
  if (pid < 0) {
    StartSample failed;
    failed.error = "could not start " + program;
    return failed;
  }
  // A program under a tool such as valgrind is many times slower.
  return g_watcher->WaitAndEnd(pid, start, endSignal, endSignal == SIGKILL ? 30000 : 600000);
}

void Repeat(benchmark::State& state, const std::string& program) {
  double cpu = 0, faults = 0, rss = 0, anon = 0, map = 0;
  for (auto _ : state) {
    const StartSample s = Start(program);
    if (!s.ok) {
      state.SkipWithError(s.error.c_str());
      break;
    }
    state.SetIterationTime(s.paintMs / 1e3);
    map += s.mapMs;
    cpu += s.cpuMs;
    faults += static_cast<double>(s.minorFaults + s.majorFaults);
    rss += s.rssMb;
    anon += s.anonMb;
  }
  using C = benchmark::Counter;
  state.counters["map_ms"] = C(map, C::kAvgIterations);
  state.counters["cpu_ms"] = C(cpu, C::kAvgIterations);
  state.counters["faults"] = C(faults, C::kAvgIterations);
  state.counters["rss_mb"] = C(rss, C::kAvgIterations);
  state.counters["anon_mb"] = C(anon, C::kAvgIterations);
}

void BM_EmptyQtWindow(benchmark::State& s) { Repeat(s, kEmpty); }
void BM_Zvl2(benchmark::State& s) { Repeat(s, Zvl2()); }
BENCHMARK(BM_EmptyQtWindow)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Zvl2)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- The installation ----

// The program folder as an installation has it: the program, its tools and data files, and
// the shipped folders of data files (not what runs of the build's own program left beside it).
bool CopyInstallation(const fs::path& app) {
  std::error_code ec;
  fs::create_directories(app, ec);
  for (fs::directory_iterator it(ZVL_BIN_DIR, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file()) fs::copy_file(it->path(), app / it->path().filename(), ec);
  for (fs::directory_iterator it(ZVL_DATA_DIR, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_directory())
      fs::copy(it->path(), app / it->path().filename(), fs::copy_options::recursive, ec);
  if (const char* zvl2 = std::getenv("ZVL_BENCH_ZVL2"))
    fs::copy_file(zvl2, app / "ZVL2", fs::copy_options::overwrite_existing, ec);
  if (const char* other = std::getenv("ZVL_BENCH_OTHER"))
    fs::copy_file(other, app / "ZVL2-other", ec);
  return !ec && fs::exists(app / "ZVL2");
}

// The installation ships an empty message book template; a build from before it did gets one
// here, so that the settings check finds what a returning user has.
bool ShipTemplate(const fs::path& books) {
  std::error_code ec;
  for (fs::directory_iterator it(books, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".TBK") return true;
  std::string text, error;
  if (!zvl::ComposeBook(zvl::BookRecord{}, text, error)) return false;
  std::ofstream(books / "Default.TBK", std::ios::binary) << text;
  return fs::exists(books / "Default.TBK");
}

// The first run, answered as a new user who takes the suggestions would answer it, leaves
// the data files a returning user starts with.
bool AnswerFirstRun(const fs::path& app) {
  zvl::ResetState();
  zvl::test::ScriptedUi ui;
  auto& st = zvl::St();
  st.ui = &ui;
  st.AppDir = app;
  st.UserDir = app;
  st.DataDir = app / "Config";
  fs::create_directories(st.DataDir);
  fs::copy_file(app / zvl::kProgramDataInitialName, st.DataDir / zvl::kProgramDataFileName);
  zvl::LoadProgramData();
  zvl::LoadLanguageFile();
  zvl::ReadConfigFile(app / zvl::kConfigInitialName);
  ui.timedAnswers = {zvl::test::Click(1)};  // the GnuPG library
  ui.folderAnswers = {""};                  // no Mixmaster folder
  ui.msgBoxAnswers = {zvl::mb::Yes, zvl::mb::Cancel, zvl::mb::OK};
  ui.inputAnswers = {{true, "5"}};
  zvl::FirstRunSetup();
  const bool saved = fs::exists(st.DataDir / zvl::kConfigFileName);
  zvl::ResetState();
  return saved && ShipTemplate(app / "Books");
}

// A home of its own for both programs: nothing of the user's desktop settings, caches or
// running instance is met.
void UseHome(const fs::path& home) {
  for (const char* sub : {"", "run", "data", "config", "cache"}) {
    fs::create_directories(home / sub);
    fs::permissions(home / sub, fs::perms::owner_all, fs::perm_options::replace);
  }
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
}

// The explorer shows the folder the installation lies in with every folder above it and
// their subfolders. The installation therefore lies below the build's bench folder, whose
// neighbours stay the same from run to run, not in the shared temporary folder, which fills
// and empties as the machine is used.
std::unique_ptr<zvl::test::TempDir> InstallationFolder() {
  const char* old = std::getenv("TMPDIR");
  const std::string kept = old ? old : "";
  setenv("TMPDIR", ZVL_BENCH_DIR, 1);
  auto dir = std::make_unique<zvl::test::TempDir>();
  if (old)
    setenv("TMPDIR", kept.c_str(), 1);
  else
    unsetenv("TMPDIR");
  return dir;
}

// ---- The runs in turn ----

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct Runs {
  std::vector<double> paint, map, cpu, faults, rss, anon;
  void Add(const StartSample& s) {
    paint.push_back(s.paintMs);
    map.push_back(s.mapMs);
    cpu.push_back(s.cpuMs);
    faults.push_back(static_cast<double>(s.minorFaults + s.majorFaults));
    rss.push_back(s.rssMb);
    anon.push_back(s.anonMb);
  }
};

void PrintRow(const char* what, const Runs& r) {
  std::printf(
      "  %-16s shown %7.1f ms  (map %7.1f)  cpu %7.1f ms  faults %6.0f  rss %5.1f MB"
      "  (own %5.1f)\n",
      what, Median(r.paint), Median(r.map), Median(r.cpu), Median(r.faults), Median(r.rss),
      Median(r.anon));
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return a + " " + b + " " + c;
}

constexpr double kGoal = 1.3;

// The programs of the rounds: the empty window, ZVL2 and, with ZVL_BENCH_OTHER, another ZVL2
// started from the same installation.
struct Contender {
  std::string name, program;
  Runs runs;
};

// The ratio of the medians of one measure.
double Ratio(const std::vector<double>& a, const std::vector<double>& b) {
  return Median(a) / std::max(Median(b), 1e-9);
}

bool Alternate(int rounds) {
  std::vector<Contender> c = {{"empty Qt window", kEmpty, {}}, {"ZVL2", Zvl2(), {}}};
  if (std::getenv("ZVL_BENCH_OTHER")) c.push_back({"other ZVL2", Other(), {}});
  const std::string before = LoadAverage();
  // One start of each first, so that none meets cold caches in the rounds.
  for (const auto& k : c)
    if (!Start(k.program).ok) return false;
  std::vector<std::size_t> order(c.size());
  for (int i = 0; i < rounds; ++i) {
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    for (std::size_t k = order.size() - 1; k > 0; --k)
      std::swap(order[k], order[zvl::RandomBelow(static_cast<std::uint32_t>(k + 1))]);
    for (std::size_t k : order) {
      const StartSample s = Start(c[k].program);
      if (!s.ok) {
        std::printf("a run of %s failed: %s\n", c[k].program.c_str(), s.error.c_str());
        return false;
      }
      c[k].runs.Add(s);
    }
  }
  std::printf(
      "%d rounds in turn (random order), %s, medians; load average %s before, %s "
      "after:\n",
      rounds, g_watcher->WindowManagerRuns() ? "window manager" : "no window manager",
      before.c_str(), LoadAverage().c_str());
  for (const auto& k : c) PrintRow(k.name.c_str(), k.runs);
  const Runs& empty = c[0].runs;
  bool met = true;
  for (std::size_t k = 1; k < c.size(); ++k) {
    const Runs& r = c[k].runs;
    const double ratio = Ratio(r.paint, empty.paint);
    std::printf(
        "%s / empty window: shown %.2f, cpu %.2f, faults %.2f, rss %.2f; goal shown "
        "<= %.1f: %s\n",
        c[k].name.c_str(), ratio, Ratio(r.cpu, empty.cpu), Ratio(r.faults, empty.faults),
        Ratio(r.rss, empty.rss), kGoal, ratio <= kGoal ? "MET" : "NOT MET");
    met = met && ratio <= kGoal;
  }
  return met;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  zvl::bench::FirstPaintWatcher watcher;
  std::string error;
  if (!watcher.Open(error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  g_watcher = &watcher;
  const std::unique_ptr<zvl::test::TempDir> dir = InstallationFolder();
  g_app = *dir / "app";
  UseHome(*dir / "home");
  zvl::test::GnupgHome gnupg;
  gnupg.MakeKey("Returning User <user@example.org>");
  if (!CopyInstallation(g_app) || !AnswerFirstRun(g_app)) {
    std::fprintf(stderr, "the installation could not be set up in %s\n", g_app.c_str());
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  const char* roundsText = std::getenv("ZVL_BENCH_ROUNDS");
  const int rounds = roundsText ? std::max(0, std::atoi(roundsText)) : 30;
  if (rounds > 0) Alternate(rounds);
  benchmark::Shutdown();
  return 0;
}
