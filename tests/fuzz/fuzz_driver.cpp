// The stand-in for libFuzzer in ordinary builds: feeds every file of the seed folders named on
// the command line to the target, then a fixed set of mutations of each (every prefix, the
// input twice over, and byte changes spread over the input). Deterministic and quick, so the
// test run keeps every input that once broke a parser fixed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

long g_runs = 0;

void Run(const std::string& input) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  ++g_runs;
}

void RunWithMutations(const std::string& seed) {
  Run(seed);
  for (std::size_t n = 0; n < seed.size(); ++n) Run(seed.substr(0, n));
  Run(seed + seed);
  // Byte changes at about 64 places spread evenly: a bit flipped, a NUL, a line break, a digit
  // and a high byte, the kinds of damage parsers of text files trip over.
  const unsigned char replacements[] = {0x00, '\n', '\r', '9', 0xFF};
  std::size_t step = std::max<std::size_t>(1, seed.size() / 64);
  for (std::size_t i = 0; i < seed.size(); i += step) {
    std::string m = seed;
    m[i] = static_cast<char>(m[i] ^ 0x01);
    Run(m);
    for (unsigned char r : replacements) {
      m[i] = static_cast<char>(r);
      Run(m);
    }
    Run(seed.substr(0, i) + seed.substr(i + 1));  // the byte dropped
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<fs::path> seeds;
  for (int a = 1; a < argc; ++a) {
    fs::path p = argv[a];
    if (fs::is_directory(p)) {
      for (const auto& e : fs::directory_iterator(p))
        if (e.is_regular_file()) seeds.push_back(e.path());
    } else {
      seeds.push_back(p);
    }
  }
  std::sort(seeds.begin(), seeds.end());
  if (seeds.empty()) {
    std::fprintf(stderr, "no seed files given\n");
    return 1;
  }
  for (const auto& path : seeds) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cannot read seed %s\n", path.c_str());
      return 1;
    }
    std::string seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::fprintf(stderr, "seed %s (%zu bytes)\n", path.filename().c_str(), seed.size());
    RunWithMutations(seed);
  }
  std::printf("%ld inputs from %zu seeds ran\n", g_runs, seeds.size());
  return 0;
}
