// The kept key-ring listing: used again while the home's files stay as they were, listed anew
// as soon as one changes.
#include "pgp/spgp_ring_cache.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/gnupg_home.h"
#include "support/temp_dir.h"

namespace zvl::gpg {
namespace {

class RingCache : public ::testing::Test {
 protected:
  void SetUp() override {
    ForgetRingListings();
    SetKeptListingMargin(0);
  }
  void TearDown() override {
    SetKeptListingMargin(2'000'000'000LL);
    ForgetRingListings();
  }
  // Lists through the cache with a lister that only counts; returns the error it gave.
  gpgme_error_t List(const std::string& home, gpgme_error_t fail = 0) {
    std::vector<Key> ring;
    return KeptRingListing(home, false, ring, [&](std::vector<Key>&) {
      ++listings;
      return fail;
    });
  }
  int listings = 0;
};

TEST_F(RingCache, ListsAgainOnlyWhenTheHomeOrItsFilesChange) {
  test::TempDir a, b;
  a.Write("pubring.kbx", "ring");
  b.Write("pubring.kbx", "ring");
  List(a.path().string());
  List(a.path().string());
  EXPECT_EQ(listings, 1);
  a.Write("pubring.kbx", "ring with one more key");
  List(a.path().string());
  EXPECT_EQ(listings, 2);
  a.Write("private-keys-v1.d/ABCD.key", "private");  // a private key appears
  List(a.path().string());
  EXPECT_EQ(listings, 3);
  List(b.path().string());  // GNUPGHOME changed
  EXPECT_EQ(listings, 4);
  ForgetRingListings();
  List(b.path().string());
  EXPECT_EQ(listings, 5);
}

TEST_F(RingCache, FailedOrFreshListingsAreNotKept) {
  test::TempDir home;
  home.Write("pubring.kbx", "ring");
  EXPECT_NE(List(home.path().string(), gpg_error(GPG_ERR_GENERAL)), 0u);
  List(home.path().string());
  EXPECT_EQ(listings, 2);
  // With the normal margin a ring written a moment ago may still change within the same tick
  // of the file clock: such a listing is never used again.
  SetKeptListingMargin(2'000'000'000LL);
  ForgetRingListings();
  home.Write("pubring.kbx", "new ring");
  List(home.path().string());
  List(home.path().string());
  EXPECT_EQ(listings, 4);
}

// A real home: a key made by another gpg process shows, and a ring holding a key that expired
// long ago is still kept (only expiries still to come end a kept listing).
TEST_F(RingCache, RealRingSeesKeysMadeOutsideAndKeepsRingsWithExpiredKeys) {
  test::GnupgHome home;
  home.MakeKey("Expired <old@z.org>", "", "1d");
  std::vector<Key> ring;
  // The first listing after a new key may bring the trust database up to date: the listing
  // after it is the one kept.
  ASSERT_EQ(ListRing(ring), 0u);
  ASSERT_EQ(ListRing(ring), 0u);
  ASSERT_EQ(ring.size(), 1u);
  EXPECT_TRUE(ring[0].expired);
  std::vector<Key> again;
  int relisted = 0;
  KeptRingListing(home.path().string(), false, again, [&](std::vector<Key>&) {
    ++relisted;
    return gpgme_error_t{0};
  });
  EXPECT_EQ(relisted, 0);
  EXPECT_EQ(again.size(), 1u);

  std::string carol = home.MakeKey("Carol <carol@z.org>");
  ASSERT_EQ(ListRing(ring), 0u);
  ASSERT_EQ(ring.size(), 2u);
  EXPECT_TRUE(std::any_of(ring.begin(), ring.end(), [&](const Key& k) { return k.fpr == carol; }));
}

}  // namespace
}  // namespace zvl::gpg
