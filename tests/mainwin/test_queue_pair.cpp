// The deletion of a queue entry's pair: the control file first, the body only once it is gone.
#include "mainwin/queue_pair.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/faulty_files.h"
#include "support/temp_dir.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;

TEST(QueuePair, TheBodyGoesOnlyAfterItsControlFile) {
  test::TempDir dir;
  const std::string entry = (dir.path() / "ABCD0001").string();
  struct Case {
    const char* name;
    std::string failing;  // the removal that fails
    bool deleted, controlLeft, bodyLeft;
  } cases[] = {
      {"both go", "", true, false, false},
      {"a control file that stays keeps its body", ".Q0", false, true, true},
      {"a body that stays is alone (removed at the next start)", ".q1", false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write("ABCD0001.Q0", "ZVL2_QMAIL\r\n");
    dir.Write("ABCD0001.q1", "body\r\n");  // found without regard to case
    FaultyFileSystem files;
    if (!c.failing.empty()) files.Fail("RemoveFile", c.failing);
    EXPECT_EQ(DeleteQueuePair(entry, files), c.deleted);
    EXPECT_EQ(fs::exists(entry + ".Q0"), c.controlLeft);
    EXPECT_EQ(fs::exists(entry + ".q1"), c.bodyLeft);
  }
}

}  // namespace
}  // namespace zvl
