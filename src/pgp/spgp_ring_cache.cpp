// The kept key-ring listing. A listing stays good while the GnuPG home is the same, the files
// gpg derives it from (key rings, private keys, trust database, configuration) carry the same
// identity, size and times, and no key or subkey on it has reached its expiry date.
//
// File times tick coarsely (a few milliseconds, a second on some file systems), so a file
// changed just after the listing can keep the time it had before. A listing is therefore kept
// only when every file is older than the listing by a safe margin, as git does with its index.
#include "pgp/spgp_ring_cache.h"

#include <sys/stat.h>

#include <ctime>
#include <limits>
#include <mutex>
#include <optional>

namespace zvl::gpg {

namespace {

// Files and folders of the home whose change can change a listing.
constexpr const char* kWatched[] = {"/pubring.kbx", "/pubring.gpg",      "/secring.gpg",
                                    "/trustdb.gpg", "/tofu.db",          "/gpg.conf",
                                    "/common.conf", "/private-keys-v1.d"};

long long gRacyMarginNs = 2'000'000'000LL;

struct FileStamp {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  long long mtimeNs = 0, ctimeNs = 0;
  bool operator==(const FileStamp&) const = default;
};

long long Ns(const timespec& t) { return t.tv_sec * 1'000'000'000LL + t.tv_nsec; }

std::vector<FileStamp> StampsOf(const std::string& home) {
  std::vector<FileStamp> out;
  for (const char* name : kWatched) {
    FileStamp f;
    struct stat st {};
    if (stat((home + name).c_str(), &st) == 0) {
      f = {true, st.st_dev, st.st_ino, st.st_size, Ns(st.st_mtim), Ns(st.st_ctim)};
    }
    out.push_back(f);
  }
  return out;
}

long long NowNs() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return Ns(t);
}

// The next moment at which a key or subkey of the listing expires (its flags would change).
// Keys that expired before the listing are listed as expired already.
std::time_t NextExpiry(const std::vector<Key>& ring, std::time_t listed) {
  std::time_t next = std::numeric_limits<std::time_t>::max();
  for (const auto& key : ring) {
    for (gpgme_subkey_t s = key.ref ? key.ref->subkeys : nullptr; s; s = s->next) {
      std::time_t expires = static_cast<std::time_t>(s->expires);
      if (expires > listed && expires < next) next = expires;
    }
  }
  return next;
}

struct Kept {
  std::string home;
  std::vector<FileStamp> stamps;
  std::time_t goodUntil = 0;
  std::vector<Key> ring;
};

std::mutex gMutex;
std::optional<Kept> gKept[2];  // [0] whole ring, [1] keys with a private half

}  // namespace

gpgme_error_t KeptRingListing(const std::string& home, bool secretOnly, std::vector<Key>& ring,
                              const RingLister& list) {
  auto& slot = gKept[secretOnly ? 1 : 0];
  {
    std::lock_guard<std::mutex> lock(gMutex);
    if (slot && !home.empty() && slot->home == home && std::time(nullptr) < slot->goodUntil &&
        slot->stamps == StampsOf(home)) {
      ring = slot->ring;
      return 0;
    }
  }
  // Stamps first: a file changed while gpg lists shows up as changed next time.
  std::vector<FileStamp> stamps = home.empty() ? std::vector<FileStamp>{} : StampsOf(home);
  long long started = NowNs();
  std::time_t listed = std::time(nullptr);
  gpgme_error_t err = list(ring);
  std::lock_guard<std::mutex> lock(gMutex);
  slot.reset();
  if (err || home.empty()) return err;
  for (const auto& f : stamps) {
    if (f.exists && (f.mtimeNs > started - gRacyMarginNs || f.ctimeNs > started - gRacyMarginNs))
      return 0;
  }
  slot = Kept{home, std::move(stamps), NextExpiry(ring, listed), ring};
  return 0;
}

void SetKeptListingMargin(long long ns) {
  std::lock_guard<std::mutex> lock(gMutex);
  gRacyMarginNs = ns;
}

void ForgetRingListings() {
  std::lock_guard<std::mutex> lock(gMutex);
  for (auto& slot : gKept) slot.reset();
}

}  // namespace zvl::gpg
