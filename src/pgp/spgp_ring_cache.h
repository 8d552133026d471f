#pragma once
// A listing of the key ring costs a gpg run of its own, and a chain of five hops asks for it
// five times within a second. The last listing of each kind is kept in the process and handed
// out again while nothing it was made from has changed (see spgp_ring_cache.cpp).
#include <functional>
#include <string>
#include <vector>

#include "pgp/spgp_engine.h"

namespace zvl::gpg {

using RingLister = std::function<gpgme_error_t(std::vector<Key>&)>;

// The kept listing of `home` when it is still good, else a fresh one from `list` (kept for
// next time when it succeeds and is safe to keep).
gpgme_error_t KeptRingListing(const std::string& home, bool secretOnly, std::vector<Key>& ring,
                              const RingLister& list);

// How much older than the listing every file must be for the listing to be kept (2 s). Tests
// set 0 to see the cache work on a home they have just made.
void SetKeptListingMargin(long long ns);

}  // namespace zvl::gpg
