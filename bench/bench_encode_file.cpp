// Encoding a 100 MB attachment for a queued message: EncodeFile with Base64 and with
// quoted-printable, beside coreutils base64 on the same file in the same run. The goal is
// EncodeFile at least as fast as base64.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "book/queue_parts.h"
#include "core/state.h"

namespace {

namespace fs = std::filesystem;
constexpr std::size_t kSize = 100u << 20;

// The input file, made once: mostly text with some 8-bit bytes, so quoted-printable has
// real work and base64 sees the same bytes.
fs::path Dir() {
  return fs::temp_directory_path() / ("zvl-bench-encode-" + std::to_string(::getpid()));
}

const fs::path& Input() {
  static const fs::path path = [] {
    const fs::path dir = Dir();
    fs::create_directories(dir);
    std::string chunk;
    std::mt19937 gen(7);  // fixed content: the same input in every run
    for (int i = 0; i < (1 << 20); ++i) {
      const unsigned r = gen() % 100;
      chunk += r < 2   ? '\n'
               : r < 5 ? static_cast<char>(0x80 + gen() % 128)
                       : static_cast<char>('a' + r % 26);
    }
    std::ofstream out(dir / "input.bin", std::ios::binary);
    for (std::size_t n = 0; n < kSize; n += chunk.size()) out.write(chunk.data(), chunk.size());
    return dir / "input.bin";
  }();
  return path;
}

void Cleanup() {
  std::error_code ec;
  fs::remove_all(Dir(), ec);
}

void EncodeWith(benchmark::State& state, const std::string& method) {
  zvl::ResetState();
  const std::string out = (Input().parent_path() / "out.tmj").string();
  for (auto _ : state) {
    std::string err;
    if (zvl::EncodeFile(Input().string(), out, method, err).empty())
      state.SkipWithError(err.c_str());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
  fs::remove(out);
}

void BM_EncodeFileBase64(benchmark::State& state) { EncodeWith(state, zvl::kOctetStream); }
void BM_EncodeFileQuotedPrintable(benchmark::State& state) { EncodeWith(state, "MIME QP"); }

void BM_CoreutilsBase64(benchmark::State& state) {
  const std::string out = (Input().parent_path() / "out.b64").string();
  const std::string cmd = "base64 '" + Input().string() + "' > '" + out + "'";
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("base64 failed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
  fs::remove(out);
}

BENCHMARK(BM_EncodeFileBase64)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_EncodeFileQuotedPrintable)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_CoreutilsBase64)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

struct CleanupAtExit {
  ~CleanupAtExit() { Cleanup(); }
} cleanupAtExit;

}  // namespace
