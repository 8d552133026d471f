// The encrypted-subject library against the same computation done with libgcrypt (MD5 and IDEA in
// 64-bit cipher feedback), in one run so that the ratio is measured on the same machine and load.
// ksTestSubject is what news retrieval calls for every article and every key/subject pair held.
#include <benchmark/benchmark.h>
#include <gcrypt.h>
#include <sys/random.h>

#include <cstring>
#include <string>

#include "esub/veskor32.h"

namespace {

const char* kSubject = "Re: the meeting on Thursday";
const char* kKey = "correct horse battery staple";

void InitGcrypt() {
  static const bool done = [] {
    gcry_check_version(nullptr);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    return true;
  }();
  (void)done;
}

const char kHex[] = "0123456789abcdef";

void ToHex(const unsigned char* b, size_t n, char* out) {
  for (size_t i = 0; i < n; ++i) {
    out[2 * i] = kHex[b[i] >> 4];
    out[2 * i + 1] = kHex[b[i] & 15];
  }
  out[2 * n] = '\0';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The libgcrypt form of testing a token: the same steps as ksTestSubject, with one cipher handle
// kept open across calls (the cheapest way to use libgcrypt here), a new key per call, and the same
// shortcut ours takes: only the last two blocks are decrypted (vector = the first cipher block).
struct GcryTester {
  gcry_cipher_hd_t h{};
  GcryTester() {
    InitGcrypt();
    gcry_cipher_open(&h, GCRY_CIPHER_IDEA, GCRY_CIPHER_MODE_CFB, 0);
  }
  ~GcryTester() { gcry_cipher_close(h); }
  int Test(const char* esub, const char* subject, const char* key) {
    if (!*subject || !*key || std::strlen(esub) != 48) return -1;
    unsigned char ck[16], sd[16], block[24];
    gcry_md_hash_buffer(GCRY_MD_MD5, ck, key, std::strlen(key));
    gcry_md_hash_buffer(GCRY_MD_MD5, sd, subject, std::strlen(subject));
    for (int i = 0; i < 24; ++i) {
      int hi = HexValue(esub[2 * i]), lo = HexValue(esub[2 * i + 1]);
      block[i] = hi < 0 ? 0 : static_cast<unsigned char>(lo < 0 ? hi : hi * 16 + lo);
    }
    gcry_cipher_setkey(h, ck, 16);
    gcry_cipher_setiv(h, block, 8);
    gcry_cipher_decrypt(h, block + 8, 16, nullptr, 0);
    char want[33], got[33];
    ToHex(sd, 16, want);
    ToHex(block + 8, 16, got);
    int c = std::memcmp(want, got, 33);
    return c == 0 ? 0 : (c < 0 ? -1 : 1);
  }
  int Encrypt(const char* subject, const char* key, char* out) {
    if (!*subject || !*key) return -1;
    unsigned char ck[16], block[24];
    if (getrandom(block, 8, 0) != 8) return -1;
    gcry_md_hash_buffer(GCRY_MD_MD5, ck, key, std::strlen(key));
    gcry_md_hash_buffer(GCRY_MD_MD5, block + 8, subject, std::strlen(subject));
    static const unsigned char zero[8] = {};
    gcry_cipher_setkey(h, ck, 16);
    gcry_cipher_setiv(h, zero, 8);
    gcry_cipher_encrypt(h, block, 24, nullptr, 0);
    ToHex(block, 24, out);
    return 0;
  }
};

std::string Token() {
  char out[49];
  ksEncryptSubject(kSubject, kKey, out);
  return out;
}

void BM_Ours_TestSubject(benchmark::State& state) {
  const std::string token = Token();
  for (auto _ : state) benchmark::DoNotOptimize(ksTestSubject(token.c_str(), kSubject, kKey));
  if (ksTestSubject(token.c_str(), kSubject, kKey) != 0)
    state.SkipWithError("token did not test 0");
}
BENCHMARK(BM_Ours_TestSubject);

void BM_Gcrypt_TestSubject(benchmark::State& state) {
  const std::string token = Token();
  GcryTester g;
  for (auto _ : state) benchmark::DoNotOptimize(g.Test(token.c_str(), kSubject, kKey));
  if (g.Test(token.c_str(), kSubject, kKey) != 0) state.SkipWithError("libgcrypt disagrees");
}
BENCHMARK(BM_Gcrypt_TestSubject);

// A non-matching pair costs the same work; news retrieval mostly sees these.
void BM_Ours_TestSubjectMismatch(benchmark::State& state) {
  const std::string token = Token();
  for (auto _ : state)
    benchmark::DoNotOptimize(ksTestSubject(token.c_str(), kSubject, "another key"));
}
BENCHMARK(BM_Ours_TestSubjectMismatch);

void BM_Ours_EncryptSubject(benchmark::State& state) {
  char out[49];
  for (auto _ : state) {
    benchmark::DoNotOptimize(ksEncryptSubject(kSubject, kKey, out));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Ours_EncryptSubject);

void BM_Gcrypt_EncryptSubject(benchmark::State& state) {
  char out[49];
  GcryTester g;
  for (auto _ : state) {
    benchmark::DoNotOptimize(g.Encrypt(kSubject, kKey, out));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Gcrypt_EncryptSubject);

void BM_Ours_MD5Hash(benchmark::State& state) {
  char out[33];
  for (auto _ : state) {
    benchmark::DoNotOptimize(ksMD5Hash(kSubject, out));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Ours_MD5Hash);

void BM_Gcrypt_MD5Hash(benchmark::State& state) {
  InitGcrypt();
  char out[33];
  unsigned char d[16];
  for (auto _ : state) {
    gcry_md_hash_buffer(GCRY_MD_MD5, d, kSubject, std::strlen(kSubject));
    ToHex(d, 16, out);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Gcrypt_MD5Hash);

}  // namespace
