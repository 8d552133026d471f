#include "pgp/decrypt_queue.h"

#include <gtest/gtest.h>

#include "core/main_window.h"
#include "core/state.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

class DecryptQueueTest : public ::testing::Test {
 protected:
  DecryptQueueTest() {
    LoadMainWindowModel();
    St().LangText[475] = "waiting";
  }
  test::StateFixture fx;
};

TEST_F(DecryptQueueTest, ExactDuplicatesAreAddedOnceAndTakenOldestFirst) {
  AddToDecryptQueue("/mail/A.ML0");
  AddToDecryptQueue("/mail/A.ML0");
  AddToDecryptQueue("/mail/a.ML0");  // another letter case is another file
  EXPECT_EQ(St().DecryptQueueCount, 2);
  EXPECT_EQ(St().StatusText2, "2 waiting");
  std::string path;
  ASSERT_TRUE(TakeFromDecryptQueue(path));
  EXPECT_EQ(path, "/mail/A.ML0");
  ASSERT_TRUE(TakeFromDecryptQueue(path));
  EXPECT_EQ(path, "/mail/a.ML0");
  EXPECT_FALSE(TakeFromDecryptQueue(path));
  EXPECT_FALSE(St().DecryptQueueLock);
}

TEST_F(DecryptQueueTest, StorageGrowsByTwentyAndIsReusedAfterEmptying) {
  for (int i = 1; i <= 21; ++i) AddToDecryptQueue("/m/" + std::to_string(i));
  EXPECT_EQ(St().DecryptQueueCapacity, 20);  // indices 0..20 hold 21 files
  EXPECT_EQ(St().DecryptQueue.size(), 21u);
  AddToDecryptQueue("/m/22");
  EXPECT_EQ(St().DecryptQueueCapacity, 40);
  EXPECT_EQ(St().DecryptQueue[21], "/m/22");
  EmptyDecryptQueue();
  EXPECT_EQ(St().DecryptQueueCount, 0);
  AddToDecryptQueue("/m/new");
  EXPECT_EQ(St().DecryptQueueCapacity, 40);
  EXPECT_EQ(St().DecryptQueue[0], "/m/new");
}

TEST_F(DecryptQueueTest, WaitsForTheLockAndLeavesTheStatusAloneWhileThePassRuns) {
  St().DecryptQueueLock = true;
  int pumps = 0;
  St().pump = [&] {
    if (++pumps == 3) St().DecryptQueueLock = false;
  };
  St().DecryptRunning = true;
  St().StatusText2 = "unchanged";
  AddToDecryptQueue("/m/1");
  EXPECT_EQ(pumps, 3);
  EXPECT_EQ(St().DecryptQueueCount, 1);
  EXPECT_EQ(St().StatusText2, "unchanged");
  // The pass runs: no request; once it is over the scheduler is asked for job 6.
  RequestDecryptPass();
  EXPECT_EQ(St().JobRequested[6], 0);
  St().DecryptRunning = false;
  RequestDecryptPass();
  EXPECT_EQ(St().JobRequested[6], 1);
}

}  // namespace
}  // namespace zvl
