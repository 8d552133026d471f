// mixmaste: our program in place of the Mixmaster client. ZVL2 runs it from the Mix program
// folder; it works from the files in its configuration folder (MIXPATH, else its own folder,
// else the user's own folder when its own is read-only).
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "mix_send.h"
#include "mix_setup.h"
#include "platform/files.h"
#include "platform/random.h"

namespace {

// Goes to standard output for --help and to standard error for a refused command line. The file
// names and defaults it quotes are separate literals in Check and ReadRules, so a default changed
// there has to be changed here as well.
const char kUsage[] =
    "Usage: mixmaste [-n copies] -O base <answer-file\n"
    "       mixmaste -X | --check | --help\n"
    "\n"
    "Stands in for the Mixmaster (Type II) client of Zorvel. Its configuration folder is the\n"
    "folder named by MIXPATH, or the folder this program lies in when MIXPATH is not set\n"
    "(~/.local/share/zorvel, or $XDG_DATA_HOME/zorvel, when that folder is read-only).\n"
    "\n"
    "  -O base  read the answer file on standard input (destinations, an empty line, header\n"
    "           lines, an empty line, the chain as list numbers with 0 for a random hop, an\n"
    "           empty line, the message file) and write Mixmaster version 2 packets, each a\n"
    "           mail to its first hop: to base when there is one, else to base.1, base.2, ...\n"
    "  -n N     send N copies (1 to 10) over chains that share the exit\n"
    "  -X       write a fresh random seed file \"mixrand.bin\" into the configuration folder\n"
    "           (from the system's random source)\n"
    "  --check  read \"mixmaste.con\" and the list and key ring files it names (REMAILERLIST,\n"
    "           default \"type2.lis\"; PUBRING, default \"pubring.mix\") and report every\n"
    "           listed remailer and whether its key is in the key ring; exit status 1 when a\n"
    "           file cannot be read or a key is missing\n"
    "  --help   show this text\n"
    "\n"
    "Random hops follow RELLIST (default \"mixmaste.htm\") with MINREL and MAXLAT when that\n"
    "file exists, and DISTANCE (default 2). A packet that cannot be built is reported on\n"
    "standard output with exit status 1, and no packet is written. Other command lines are\n"
    "refused with exit status 2.\n";

constexpr std::size_t kSeedBytes = 256;

// Fills a buffer with kSeedBytes random bytes, has WriteFileAtomic store it with mode 0600, so
// that only the owner can read or write the seed, and then overwrites the buffer. The outcome is
// kept in ok because the overwriting has to come before both returns, after a failed write as well
// as after a good one.
int MakeSeed() {
  mixmaste::fs::path folder = mixmaste::ConfigFolder();
  std::string seed(kSeedBytes, '\0');
  zvl::RandomBytes(seed.data(), seed.size());
  std::string error;
  bool ok = zvl::WriteFileAtomic(folder / "mixrand.bin", seed, &error, 0600);
  zvl::RandomBytes(seed.data(), seed.size());  // leave no copy of the seed in memory
  if (!ok) {
    std::cerr << "mixmaste: cannot write " << (folder / "mixrand.bin").string() << ": " << error
              << "\n";
    return 1;
  }
  return 0;
}

// Reads the configuration, the list and the key ring in that order and stops with status 1 at the
// first one that fails. "key ok" means only that the ring has an entry under the remailer's key
// id: the key itself is not parsed here, so Candidates can still refuse it when a chain is built.
int Check() {
  mixmaste::Config config;
  std::string error;
  if (!mixmaste::ReadConfig(mixmaste::ConfigFolder(), config, error)) {
    std::cerr << "mixmaste: " << error << "\n";
    return 1;
  }
  std::cout << "configuration folder: " << config.folder.string() << "\n"
            << "configuration file: " << (config.fileFound ? "mixmaste.con" : "none, defaults used")
            << "\n";
  // Only settings that are present get printed; count comes first because at throws for a key the
  // map does not hold.
  for (const char* key : {"MINREL", "MAXLAT", "DISTANCE", "RELLIST", "VERBOSE", "ERRSTDOUT"})
    if (config.values.count(key)) std::cout << key << " " << config.values.at(key) << "\n";
  auto listPath = config.FilePath("REMAILERLIST", "type2.lis");
  auto ringPath = config.FilePath("PUBRING", "pubring.mix");
  std::vector<mixmaste::Remailer> list;
  std::map<std::string, std::vector<std::string>> ring;
  // The || skips the key ring once the list has failed, so error still holds the message about the
  // list.
  if (!mixmaste::ReadList(listPath, list, error) || !mixmaste::ReadKeyRing(ringPath, ring, error)) {
    std::cerr << "mixmaste: " << error << "\n";
    return 1;
  }
  std::cout << "list: " << listPath.string() << " (" << list.size() << " remailers)\n"
            << "key ring: " << ringPath.string() << " (" << ring.size() << " keys)\n";
  int missing = 0;
  for (const auto& r : list) {
    bool hasKey = ring.count(r.keyId) != 0;
    // Adds 1 for a missing key and 0 otherwise. The loop runs on after a miss, so the report
    // covers the whole list before the status is decided.
    missing += !hasKey;
    std::cout << r.number << " " << r.name << " " << r.address << " " << r.keyId << " " << r.version
              << " " << r.flags << ": " << (hasKey ? "key ok" : "key missing") << "\n";
  }
  return missing ? 1 : 0;
}

}  // namespace

// The three single-word commands need argc to be exactly 2, so "-X" with a further argument falls
// through to ParseSendOptions. What that refuses too gets the usage text and status 2, which keeps
// a bad command line apart from the status 1 of a failed job.
int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "-X") == 0) return MakeSeed();
  if (argc == 2 && std::strcmp(argv[1], "--check") == 0) return Check();
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::cout << kUsage;
    return 0;
  }
  mixmaste::SendOptions options;
  if (mixmaste::ParseSendOptions(argc, argv, options))
    return mixmaste::Send(options, std::cin, std::cout);
  std::cerr << kUsage;
  return 2;
}
