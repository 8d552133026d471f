// The Mixmaster client on its largest job: a message of 255 packets over five random hops,
// three copies of each (765 packets), beside the same amount of 3DES-CBC done by OpenSSL in
// the same run, so the share of the cipher in the whole is measured on the same machine.
#include <benchmark/benchmark.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "mix_crypto.h"
#include "mix_packet.h"
#include "mix_send.h"

namespace {

namespace fs = std::filesystem;

constexpr int kHops = 5, kCopies = 3, kRemailers = 7;
constexpr std::size_t kChunks = mixmaste::kMaxChunks;

// A Mix folder with seven remailers and a message that needs 255 packets.
struct MixFolder {
  fs::path dir;
  MixFolder() {
    char name[] = "/tmp/zvlbenchXXXXXX";
    dir = mkdtemp(name);
    std::string list, ring;
    for (int i = 0; i < kRemailers; ++i) {
      std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_RSA_gen(1024), EVP_PKEY_free);
      BIGNUM *n = nullptr, *e = nullptr;
      EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_RSA_N, &n);
      EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_RSA_E, &e);
      std::string mod(128, '\0'), exp(128, '\0');
      BN_bn2binpad(n, reinterpret_cast<unsigned char*>(mod.data()), 128);
      BN_bn2binpad(e, reinterpret_cast<unsigned char*>(exp.data()), 128);
      BN_free(n);
      BN_free(e);
      const std::string id = mixmaste::Hex(mixmaste::Md5(mod + exp));
      const std::string name = "r" + std::to_string(i);
      list += name + " " + name + "@remailer.test " + id + " 2.0.4\n";
      ring += "-----Begin Mix Key-----\n" + id + "\n258\n" +
              mixmaste::Base64(std::string("\0\4", 2) + mod + exp) + "\n-----End Mix Key-----\n";
    }
    std::ofstream(dir / "type2.lis") << list;
    std::ofstream(dir / "pubring.mix") << ring;
    std::ofstream(dir / "message.txt") << std::string(kChunks * mixmaste::kChunkBytes - 200, 'm');
    fs::create_directory(dir / "out");
    setenv("MIXPATH", dir.c_str(), 1);
  }
  ~MixFolder() { fs::remove_all(dir); }
  std::string Answer() const {
    return "bob@example.org\r\n\r\n\r\n0\r\n0\r\n0\r\n0\r\n0\r\n\r\n" +
           (dir / "message.txt").string() + "\r\n";
  }
};

// The 3DES bytes of one packet: the body under every hop, 19 sections under every hop but the
// exit, one 328-byte header part per hop.
constexpr std::size_t kDesBytesPerPacket =
    kHops * mixmaste::kBodyBytes +
    (kHops - 1) * (mixmaste::kSections - 1) * mixmaste::kSectionBytes + kHops * 328;
constexpr std::size_t kPackets = kChunks * kCopies;

void BM_MixmasteSend(benchmark::State& state) {
  static MixFolder folder;
  mixmaste::SendOptions options;
  options.copies = kCopies;
  options.base = (folder.dir / "out" / "PKT").string();
  for (auto _ : state) {
    std::istringstream answer(folder.Answer());
    std::ostringstream report;
    if (mixmaste::Send(options, answer, report) != 0) state.SkipWithError(report.str().c_str());
  }
  state.counters["packets"] = kPackets;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPackets * kDesBytesPerPacket));
}
BENCHMARK(BM_MixmasteSend)->Unit(benchmark::kMillisecond)->Iterations(2);

// The same amount of 3DES-CBC with OpenSSL, in packet bodies.
void BM_OpenSsl3DesSameAmount(benchmark::State& state) {
  const std::string key = mixmaste::RandomString(24), iv = mixmaste::RandomString(8);
  std::string buf(mixmaste::kBodyBytes, 'b'), out(mixmaste::kBodyBytes + 8, '\0');
  const std::size_t pieces = kPackets * kDesBytesPerPacket / mixmaste::kBodyBytes;
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                      EVP_CIPHER_CTX_free);
  for (auto _ : state) {
    for (std::size_t i = 0; i < pieces; ++i) {
      int n = 0;
      EVP_EncryptInit_ex(ctx.get(), EVP_des_ede3_cbc(), nullptr,
                         reinterpret_cast<const unsigned char*>(key.data()),
                         reinterpret_cast<const unsigned char*>(iv.data()));
      EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
      EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &n,
                        reinterpret_cast<const unsigned char*>(buf.data()),
                        static_cast<int>(buf.size()));
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * pieces * mixmaste::kBodyBytes));
}
BENCHMARK(BM_OpenSsl3DesSameAmount)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
