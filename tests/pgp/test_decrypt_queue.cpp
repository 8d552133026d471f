#include "pgp/decrypt_queue.h"

#include <gtest/gtest.h>

#include "core/main_window.h"
#include "core/pdata_cells.h"
#include "core/state.h"
#include "core/util.h"
#include "support/state_fixture.h"
#include "support/temp_dir.h"

namespace zvl {
namespace {

class DecryptQueueTest : public ::testing::Test {
 protected:
  DecryptQueueTest() {
    LoadMainWindowModel();
    St().LangText[LangId::FilesWaitDecryption] = "waiting";
  }
  test::StateFixture fx;
};

TEST_F(DecryptQueueTest, ExactDuplicatesAreAddedOnceAndTakenOldestFirst) {
  const std::string upper = fx.dir.Write("A.ML0", "x").string();
  const std::string lower = fx.dir.Write("a.ML0", "x").string();
  AddToDecryptQueue(upper);
  AddToDecryptQueue(upper);
  AddToDecryptQueue(lower);  // another letter case is another file
  EXPECT_EQ(St().DecryptQueueCount, 2);
  EXPECT_EQ(St().StatusText2, "2 waiting");
  std::string path;
  ASSERT_TRUE(TakeFromDecryptQueue(path));
  EXPECT_EQ(path, upper);
  ASSERT_TRUE(TakeFromDecryptQueue(path));
  EXPECT_EQ(path, lower);
  EXPECT_FALSE(TakeFromDecryptQueue(path));
  EXPECT_FALSE(St().DecryptQueueLock);
}

TEST_F(DecryptQueueTest, GoneFilesAndTheFileBeingRetrievedAreDroppedWhenTaken) {
  const std::string gone = (fx.dir.path() / "gone.ML0").string();
  const std::string writing = fx.dir.Write("Writing.ML0", "half").string();
  const std::string ready = fx.dir.Write("ready.ML0", "x").string();
  St().FileBeingRetrieved = (fx.dir.path() / "WRITING.ml0").string();
  for (const auto& p : {gone, writing, ready}) AddToDecryptQueue(p);
  std::string path;
  ASSERT_TRUE(TakeFromDecryptQueue(path));
  EXPECT_EQ(path, ready);
  EXPECT_EQ(St().DecryptQueueCount, 0);
  AddToDecryptQueue(gone);
  EXPECT_FALSE(TakeFromDecryptQueue(path));
  EXPECT_EQ(St().DecryptQueueCount, 0);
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
  fx.pump.onPump = [&] {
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

// A mailbox's last message (escaped lines and all) is queued as a file of its own; the
// mailbox itself is never queued. Messages far longer than a read block are found as well.
TEST_F(DecryptQueueTest, MailboxMessageIsQueuedAsACopyOfItsOwn) {
  St().PData[PD::WorkFolder] = fx.dir.path().string();
  const std::string armour = "-----BEGIN PGP MESSAGE-----\r\nx\r\n-----END PGP MESSAGE-----\r\n";
  for (std::size_t filler : {std::size_t{0}, std::size_t{65533}, std::size_t{200000}}) {
    const std::string last = "From MAILER@x Mon Jan 01 10:00:00 2024\r\nSubject: b\r\n\r\n" +
                             std::string(filler, 'f') + "\r\n>From the body\r\n" + armour;
    const std::string mbox =
        fx.dir
            .Write("box.mbox",
                   "From MAILER@x Sun Dec 31 10:00:00 2023\r\nSubject: a\r\n\r\n"
                   "first\r\n\r\n\r\n" +
                       last)
            .string();
    EmptyDecryptQueue();
    AddMailboxMessageToDecryptQueue(mbox);
    ASSERT_EQ(St().DecryptQueueCount, 1) << filler;
    const std::string copy = St().DecryptQueue[0];
    EXPECT_NE(copy, mbox);
    std::string unescaped = last;
    unescaped.replace(unescaped.find(">From"), 5, "From");
    EXPECT_EQ(test::FileText(copy), unescaped) << filler;
    DeleteFiles(copy);
  }
}

}  // namespace
}  // namespace zvl
