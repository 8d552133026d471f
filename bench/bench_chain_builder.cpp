// The chain builder over a five-hop Cypherpunk chain (a 20 KB message, padding 10 on the last
// hop) against keys in a throwaway GnuPG home, beside five plain GPGME encryptions of the same
// growing text in the same run. Goal: the builder takes at most 1.2 times the plain
// encryptions; what it adds (hop checks, layer files, armour rewrite) should stay small.
#include <benchmark/benchmark.h>
#include <gpgme.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "chain/chain_builder.h"
#include "core/state.h"
#include "pgp/key_list.h"
#include "pgp/pgp_encrypt.h"
#include "silent_ui.h"
#include "support/gnupg_home.h"

namespace {

namespace fs = std::filesystem;

constexpr int kHops = 5;

std::string Name(int i) { return "hop" + std::to_string(i); }
std::string Address(int i) { return Name(i) + "@bench.test"; }

// 20 KB of text lines.
std::string Message() {
  std::string text;
  while (text.size() < 20 * 1024)
    text += "The quick brown fox jumps over the lazy dog, again and again.\r\n";
  return text;
}

struct Setup {
  Setup() {
    work = fs::temp_directory_path() / ("zvl-bench-builder-" + std::to_string(::getpid()));
    fs::create_directories(work);
    for (int i = 0; i < kHops; ++i)
      fingerprints.push_back(home.MakeKey("Remailer <" + Address(i) + ">"));
    zvl::ResetState();
    static zvl::bench::SilentUi ui(zvl::mb::OK);
    auto& s = zvl::St();
    s.ui = &ui;
    s.PData[zvl::PD::WorkFolder] = s.Cnf[zvl::CnfSec::Global][zvl::CnfGlobal::WorkFolder] =
        work.string();
    s.PData[zvl::PD::PgpBackEnd] = "1";  // the PGP library layer, on GPGME
    for (int i = 0; i < kHops; ++i)
      s.RString[static_cast<std::size_t>(i)] =
          "$remailer{\"" + Name(i) + "\"} = \"<" + Address(i) + "> cpunk pgp latent hash\";";
    zvl::LoadKeyList();
  }
  ~Setup() {
    std::error_code ec;
    fs::remove_all(work, ec);
  }
  zvl::test::GnupgHome home;
  fs::path work;
  std::vector<std::string> fingerprints;
};

Setup& Shared() {
  static Setup setup;
  return setup;
}

void BM_BuildRemailerChain(benchmark::State& state) {
  Setup& setup = Shared();
  const std::string message = Message();
  std::vector<std::string> directives(kHops, "Anon-To: $next\r\n");
  directives.back() = "Anon-To: $final\r\n%%%%garbage: 10\r\n";
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path file = setup.work / "message.txt";
    std::ofstream(file, std::ios::binary) << message;
    zvl::ChainBuild b;
    b.messageFile = file.string();
    b.destination = "someone@example.net";
    for (int i = 0; i < kHops; ++i) b.hops.push_back(Name(i));
    b.directives = directives;
    b.hopCount = kHops;
    state.ResumeTiming();
    const std::string out = zvl::BuildRemailerChain(b);
    if (out.empty()) state.SkipWithError(("the chain was not built: " + b.errorText).c_str());
    state.PauseTiming();
    fs::remove(out);
    state.ResumeTiming();
  }
}

// The same growing text encrypted five times, innermost key first, armoured as the layers are.
void BM_PlainGpgmeEncryptions(benchmark::State& state) {
  Setup& setup = Shared();
  gpgme_check_version(nullptr);
  gpgme_ctx_t ctx = nullptr;
  gpgme_new(&ctx);
  gpgme_set_armor(ctx, 1);
  std::vector<gpgme_key_t> keys;
  for (const auto& fpr : setup.fingerprints) {
    gpgme_key_t key = nullptr;
    gpgme_get_key(ctx, fpr.c_str(), &key, 0);
    keys.push_back(key);
  }
  const std::string start = Message() + std::string(10 * 1024, 'x');
  for (auto _ : state) {
    std::string text = start;
    for (int i = kHops - 1; i >= 0; --i) {
      gpgme_data_t in = nullptr, out = nullptr;
      gpgme_data_new_from_mem(&in, text.data(), text.size(), 0);
      gpgme_data_new(&out);
      gpgme_key_t recipients[2] = {keys[static_cast<std::size_t>(i)], nullptr};
      if (gpgme_op_encrypt(ctx, recipients, GPGME_ENCRYPT_ALWAYS_TRUST, in, out) != 0)
        state.SkipWithError("encryption failed");
      std::size_t size = 0;
      char* bytes = gpgme_data_release_and_get_mem(out, &size);
      text = std::string("::\r\nAnon-To: x\r\n\r\n") + std::string(bytes, size);
      gpgme_free(bytes);
      gpgme_data_release(in);
    }
    benchmark::DoNotOptimize(text);
  }
  for (auto* key : keys) gpgme_key_unref(key);
  gpgme_release(ctx);
}

// The program's own PGP layer alone (PgpEncryptFile, library back end) on the same growing
// text: what the builder adds is the difference to BM_BuildRemailerChain; what the PGP layer
// adds (a context, the files, a key lookup in the kept ring listing) the difference to
// BM_PlainGpgmeEncryptions.
void BM_FivePgpEncryptFile(benchmark::State& state) {
  Setup& setup = Shared();
  const std::string start = Message() + std::string(10 * 1024, 'x');
  for (auto _ : state) {
    state.PauseTiming();
    std::string current = (setup.work / "layer.txt").string();
    std::ofstream(current, std::ios::binary) << start;
    state.ResumeTiming();
    for (int i = kHops - 1; i >= 0; --i) {
      std::string err, signer;
      const std::string out =
          zvl::PgpEncryptFile(current, "<" + Address(i) + ">", 1, err, signer, "", 0, 0);
      if (out.empty()) state.SkipWithError(("encryption failed: " + err).c_str());
      fs::remove(current);
      current = out;
    }
    state.PauseTiming();
    fs::remove(current);
    state.ResumeTiming();
  }
}

// The warm-up lets the key ring made by the set-up age past the margin after which the PGP
// layer keeps its listing, as any ring a user has had for more than two seconds.
BENCHMARK(BM_BuildRemailerChain)->Unit(benchmark::kMillisecond)->MinWarmUpTime(3.0);
BENCHMARK(BM_FivePgpEncryptFile)->Unit(benchmark::kMillisecond)->MinWarmUpTime(3.0);
BENCHMARK(BM_PlainGpgmeEncryptions)->Unit(benchmark::kMillisecond);

}  // namespace
