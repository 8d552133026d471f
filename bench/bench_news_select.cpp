// A group's header scan as the news run handles it: reading a 100,000-line scan file into the
// sparse article table, and SelectArticles over it with ten list entries, two of them
// encrypted-subject entries (one library test per 48-character subject and entry).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/state.h"
#include "core/veskor.h"
#include "news/article_select.h"

namespace {

constexpr int kLines = 100000;
// Numbers spread over a wide range, as a group numbered to ten million that holds few.
std::int64_t Number(int i) { return 1 + static_cast<std::int64_t>(i) * 97; }

const std::string& ScanFile() {
  static const std::string path = [] {
    std::string p = (std::filesystem::temp_directory_path() /
                     ("zvl-bench-scan-" + std::to_string(getpid()) + ".txt"))
                        .string();
    std::ofstream out(p, std::ios::binary);
    char esub[256] = {};
    zvl::ksEncryptSubject("weekly report", "bench key", esub);
    for (int i = 0; i < kLines; ++i) {
      // Every tenth subject is 48 characters: an encrypted subject, matching or not.
      std::string subject =
          i % 10 == 0 ? std::string(esub) : "Re: topic number " + std::to_string(i);
      out << Number(i) << ' ' << subject << "\r\n";
    }
    return p;
  }();
  static const struct Remove {  // the file goes when the program ends
    ~Remove() { std::filesystem::remove(path); }
  } remove;
  return path;
}

zvl::ArticleTable ReadTable() {
  zvl::ArticleTable table(1, Number(kLines));
  zvl::ReadHeaderScanFile(ScanFile(), zvl::FieldSubject, table);
  for (auto& [k, a] : table.Rows()) a.marks[zvl::MarkLines] = 10;
  return table;
}

void BM_ReadHeaderScan(benchmark::State& state) {
  zvl::St().AppDir = ZVL_BIN_DIR;
  ScanFile();
  for (auto _ : state) {
    auto table = ReadTable();
    benchmark::DoNotOptimize(table.Rows().size());
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_ReadHeaderScan)->Unit(benchmark::kMillisecond);

void BM_SelectArticles(benchmark::State& state) {
  zvl::St().AppDir = ZVL_BIN_DIR;
  const std::string save =
      "*topic number 1?\r\nsubject: re: topic*7\r\n*[!0-9]5\r\nfrom: *alice*\r\n*#42#\r\n"
      "esub: weekly report % bench key\r\nesub: other subject % other key\r\n*report*\r\n";
  const std::string dontSave = "*99\r\nfrom: *spam*";
  auto base = ReadTable();
  for (auto _ : state) {
    state.PauseTiming();
    auto table = base;
    state.ResumeTiming();
    zvl::SelectArticles(table, save, dontSave, 0, 10000000, true);
    benchmark::DoNotOptimize(table.Rows().size());
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_SelectArticles)->Unit(benchmark::kMillisecond);

}  // namespace
