// The record of what a retrieval filed before its QUIT: its name, its lines cut by a kill,
// and how a filing left pending is settled by looking at the store.
#include "mail/retrieved_record.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "core/state.h"
#include "core/write_note.h"
#include "platform/files.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;

class RecordTest : public testing::Test {
 protected:
  RecordTest() { St().DataDir = fx.dir.path() / "data"; }
  std::vector<fs::path> Records() { return ListMatching(WriteNoteFolder(), "*"); }
  test::StateFixture fx;
  std::string error;
};

// Whatever the profile's texts hold, the record's name is a digest of them in hex.
TEST_F(RecordTest, NameIsHexWhateverTheProfileSays) {
  RetrievedRecord record;
  ASSERT_TRUE(record.Load("../../x/y:110", "/etc/passwd\r\n..", error)) << error;
  ASSERT_TRUE(record.NoteFiled("U1", error)) << error;
  const std::vector<fs::path> files = Records();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(std::regex_match(files[0].filename().string(), std::regex("POP3-[0-9a-f]{16}\\.UID")))
      << files[0];
  record.Clear();
  EXPECT_TRUE(Records().empty());
}

// A line a kill cut short counts for nothing; the whole ones before it stand, each key as
// often as it was filed; another account's record is another file.
TEST_F(RecordTest, CutLastLineIsIgnoredAndKeysCountEachFiling) {
  {
    RetrievedRecord record;
    ASSERT_TRUE(record.Load("pop.test", "me", error));
    ASSERT_TRUE(record.NoteFiled("Hsame", error));
    ASSERT_TRUE(record.NoteFiled("Hsame", error));
    ASSERT_TRUE(record.NoteFiled("U1", error));
  }
  std::ofstream(Records().at(0), std::ios::app) << "filed\tU2";
  RetrievedRecord other;
  ASSERT_TRUE(other.Load("pop.test", "you", error));
  EXPECT_FALSE(other.TakeFiledBefore("U1"));
  RetrievedRecord again;
  ASSERT_TRUE(again.Load("pop.test", "me", error));
  EXPECT_FALSE(again.TakeFiledBefore("U2"));
  EXPECT_TRUE(again.TakeFiledBefore("U1"));
  EXPECT_TRUE(again.TakeFiledBefore("Hsame"));
  EXPECT_TRUE(again.TakeFiledBefore("Hsame"));
  EXPECT_FALSE(again.TakeFiledBefore("Hsame"));
}

// A pending new message file counts as filed when it has its name, not otherwise; a pending
// append when the mailbox still holds exactly those bytes there.
TEST_F(RecordTest, PendingFilingsAreSettledByLooking) {
  const fs::path named = fx.dir.path() / "A.ML0";
  const fs::path kept = fx.dir.path() / "kept.mbx", cut = fx.dir.path() / "cut.mbx";
  std::ofstream(named) << "x";
  for (const fs::path& box : {kept, cut})
    std::ofstream(box, std::ios::binary) << "old\r\nnew message\r\n";
  {
    RetrievedRecord record;
    ASSERT_TRUE(record.Load("pop.test", "me", error));
    ASSERT_TRUE(record.NoteNewFile("Unamed", named.string(), error));
    ASSERT_TRUE(record.NoteNewFile("Umissing", (fx.dir.path() / "B.ML0").string(), error));
    ASSERT_TRUE(record.NoteAppend("Ukept", kept.string(), 5, error)) << error;
    ASSERT_TRUE(record.NoteAppend("Ucut", cut.string(), 5, error));
  }
  // This append was cut back at the start, and another writer appended more after it.
  fs::resize_file(cut, 5);
  std::ofstream(cut, std::ios::app | std::ios::binary) << "other bytes\r\n\r\n";
  RetrievedRecord again;
  ASSERT_TRUE(again.Load("pop.test", "me", error));
  EXPECT_TRUE(again.TakeFiledBefore("Unamed"));
  EXPECT_FALSE(again.TakeFiledBefore("Umissing"));
  EXPECT_TRUE(again.TakeFiledBefore("Ukept"));
  EXPECT_FALSE(again.TakeFiledBefore("Ucut"));
}

}  // namespace
}  // namespace zvl
