// Decoding a 100 MB attachment as the viewer saves it: Base64, quoted-printable and uuencode
// through the shared encoder (NetCode a_DecodeToFile), side by side in one run with
// QByteArray::fromBase64, coreutils "base64 -d -i" (-i skips the CR of CR LF lines), sharutils
// "uudecode" and perl's MIME::QuotedPrint on the same encoded files. The goal: at least as fast
// as "base64 -d". The counter cpu_ms is the processor time of one decode (the child's for the
// programs), which stays comparable on a busy machine where the wall time does not.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "core/codecs.h"
#include "core/netcode.h"
#include "core/state.h"

namespace {

namespace fs = std::filesystem;
constexpr std::size_t kSize = 100u << 20;

fs::path Dir() {
  return fs::temp_directory_path() / ("zvl-bench-decode-" + std::to_string(::getpid()));
}

// The payload and its three encodings, made once: text with some 8-bit bytes and line breaks.
struct Inputs {
  fs::path b64, qp, uu;
  Inputs() {
    const fs::path dir = Dir();
    fs::create_directories(dir);
    std::string chunk;
    std::mt19937 gen(11);  // the same content in every run
    for (int i = 0; i < (1 << 20); ++i) {
      const unsigned r = gen() % 100;
      chunk += r < 2   ? '\n'
               : r < 5 ? static_cast<char>(0x80 + gen() % 128)
                       : static_cast<char>('a' + r % 26);
    }
    {
      std::ofstream out(dir / "payload.bin", std::ios::binary);
      for (std::size_t n = 0; n < kSize; n += chunk.size())
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
    b64 = dir / "payload.b64";
    qp = dir / "payload.qp";
    uu = dir / "payload.uu";
    auto encode = [&dir](const fs::path& to, auto fn) {
      std::ifstream in(dir / "payload.bin", std::ios::binary);
      std::ofstream out(to, std::ios::binary);
      fn(in, out);
    };
    encode(b64, [](std::istream& i, std::ostream& o) { zvl::EncodeBase64Stream(i, o); });
    encode(qp, [](std::istream& i, std::ostream& o) { zvl::EncodeQuotedPrintableStream(i, o); });
    encode(uu, [](std::istream& i, std::ostream& o) { zvl::UuEncodeStream(i, o, "payload.out"); });
  }
  ~Inputs() {
    std::error_code ec;
    fs::remove_all(Dir(), ec);
  }
};

double CpuMs(int who) {
  rusage u{};
  getrusage(who, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
         (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

void Finish(benchmark::State& state, int who, double startMs) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
  state.counters["cpu_ms"] = (CpuMs(who) - startMs) / static_cast<double>(state.iterations());
}

const Inputs& In() {
  static const Inputs inputs;
  return inputs;
}

void Ours(benchmark::State& state, int format, const fs::path& input) {
  zvl::ResetState();
  const std::string out = (Dir() / "out.bin").string();
  auto& nc = zvl::St().NetCode1;
  const double start = CpuMs(RUSAGE_SELF);
  for (auto _ : state) {
    nc.Format = format;
    nc.EncodedData = input.string();
    nc.DecodedData = format == zvl::netcode::f_UUEncode ? "" : out;
    nc.FileName = format == zvl::netcode::f_UUEncode ? out : "";
    nc.Action(zvl::netcode::a_DecodeToFile);
  }
  Finish(state, RUSAGE_SELF, start);
  fs::remove(out);
}

void Command(benchmark::State& state, const std::string& cmd) {
  const double start = CpuMs(RUSAGE_CHILDREN);
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) state.SkipWithError(cmd.c_str());
  Finish(state, RUSAGE_CHILDREN, start);
  fs::remove(Dir() / "out.bin");
}

std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }

void BM_OursBase64(benchmark::State& s) { Ours(s, zvl::netcode::f_Base64, In().b64); }
void BM_QtFromBase64(benchmark::State& state) {
  const double start = CpuMs(RUSAGE_SELF);
  for (auto _ : state) {
    QFile in(QString::fromStdString(In().b64.string()));
    in.open(QIODevice::ReadOnly);
    const QByteArray decoded = QByteArray::fromBase64(in.readAll());
    QFile out(QString::fromStdString((Dir() / "out.bin").string()));
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    out.write(decoded);
  }
  Finish(state, RUSAGE_SELF, start);
}
void BM_CoreutilsBase64Decode(benchmark::State& s) {
  Command(s, "base64 -d -i " + Quoted(In().b64) + " > " + Quoted(Dir() / "out.bin"));
}
void BM_OursQuotedPrintable(benchmark::State& s) {
  Ours(s, zvl::netcode::f_QuotedPrintable, In().qp);
}
void BM_PerlQuotedPrintable(benchmark::State& s) {
  Command(s, "perl -MMIME::QuotedPrint -0777 -ne 'print decode_qp($_)' " + Quoted(In().qp) + " > " +
                 Quoted(Dir() / "out.bin"));
}
void BM_OursUudecode(benchmark::State& s) { Ours(s, zvl::netcode::f_UUEncode, In().uu); }
void BM_SharutilsUudecode(benchmark::State& s) {
  Command(s, "uudecode -o " + Quoted(Dir() / "out.bin") + " " + Quoted(In().uu));
}

BENCHMARK(BM_OursBase64)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_QtFromBase64)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CoreutilsBase64Decode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_OursQuotedPrintable)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PerlQuotedPrintable)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_OursUudecode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SharutilsUudecode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
