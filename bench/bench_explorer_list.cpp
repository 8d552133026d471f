// The explorer's listing of a large folder through a pattern list, beside Qt's own directory
// iterator with the same case-insensitive filters.
#include <benchmark/benchmark.h>

#include <QDirIterator>
#include <QString>
#include <QStringList>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files.h"

namespace {

namespace fs = std::filesystem;

// 10,000 files: a quarter books, a quarter templates (mixed case), the rest other kinds.
const fs::path& Folder() {
  static fs::path folder = [] {
    char tmpl[] = "/tmp/zvl-bench-list-XXXXXX";
    fs::path f = ::mkdtemp(tmpl);
    const char* ext[4] = {".BK", ".tbk", ".txt", ".Q0"};
    for (int i = 0; i < 10000; ++i) std::ofstream(f / ("file" + std::to_string(i) + ext[i % 4]));
    std::atexit([] { fs::remove_all(Folder()); });
    return f;
  }();
  return folder;
}

void ListMatchingPatterns(benchmark::State& state) {
  const fs::path& folder = Folder();
  for (auto _ : state) {
    auto found = zvl::ListMatching(folder, "*.TBK;*.BK");
    if (found.size() != 5000) state.SkipWithError("wrong count");
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(ListMatchingPatterns)->Unit(benchmark::kMillisecond);

void QtDirIterator(benchmark::State& state) {
  const QString folder = QString::fromStdString(Folder().string());
  for (auto _ : state) {
    QStringList found;
    QDirIterator it(folder, {"*.TBK", "*.BK"}, QDir::Files);
    while (it.hasNext()) found << it.next();
    found.sort();
    if (found.size() != 5000) state.SkipWithError("wrong count");
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(QtDirIterator)->Unit(benchmark::kMillisecond);

}  // namespace
