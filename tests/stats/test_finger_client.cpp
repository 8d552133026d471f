/*
 * Sends finger queries through the fetch engine to servers on this machine and checks the document
 * file, the text shown in the window and the error text. Each test that needs a server sets
 * f.finger.port to its port before fetching. A fetch that succeeds also rewrites the address to
 * the bare target; one that fails returns an empty file name and puts the reason in error.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/util_text.h"
#include "fetch_fixture.h"
#include "support/fake_connection.h"

namespace zvl {
namespace {

using test::FetchFixture;
using test::ReadFile;
using test::TestServer;

// efingerd's scripts: a name that is no local user gets its statistics line, the empty query
// (a bare host) the list.
void WriteFingerScripts(const test::TempDir& dir) {
  // $3 is the name asked for. echo ends its lines with a bare LF, which the line end checks below
  // rely on.
  auto nouser = dir.Write("finger/nouser", "#!/bin/sh\necho \"stats for $3\"\necho \"line two\"\n");
  auto list = dir.Write("finger/list", "#!/bin/sh\necho \"the list\"\n");
  // The shell named in the "#!" line must open the script as well as start it, so read and execute
  // rights are both needed.
  for (const auto& p : {nouser, list})
    std::filesystem::permissions(
        p, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
               std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
               std::filesystem::perms::others_exec);
}

TEST(Finger, QueriesEfingerdInEveryAddressForm) {
  FetchFixture f;
  WriteFingerScripts(f.fx.dir);
  TestServer server;
  ASSERT_TRUE(server.StartFinger(f.fx.dir / "finger")) << server.Log();
  f.finger.port = server.port();
  struct Row {
    const char* address;
    const char* target;
    const char* answer;
  } rows[] = {
      {"rlist@127.0.0.1", "rlist@127.0.0.1", "stats for rlist\nline two\n"},
      {"finger:///rlist@127.0.0.1", "rlist@127.0.0.1", "stats for rlist"},
      {"FINGER: a@b@127.0.0.1 ", "a@b@127.0.0.1",
       "stats for a_b"},  // split at the last "@" (efingerd shows "@" as "_")
      {"finger:127.0.0.1", "127.0.0.1", "the list"},  // a bare host sends CR LF alone
  };
  for (const auto& r : rows) {
    std::string address = r.address, error;
    std::string file = f.Load(address, error);
    ASSERT_FALSE(file.empty()) << r.address << ": " << error;
    EXPECT_EQ(address, r.target);
    std::string text = ReadFile(file);
    // The file keeps the server's bare LFs and has CR LF only at its end, while the window's text
    // has each LF turned into CR LF. Removing the CR LF pairs there must therefore leave no LF
    // behind.
    EXPECT_EQ(text.find(r.answer), 0u) << r.address << ": " << text;
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    EXPECT_EQ(std::filesystem::path(file).extension(), ".txt");
    EXPECT_TRUE(f.surface.fingerVisible);
    EXPECT_EQ(f.surface.fingerText.find(ReplaceAll(r.answer, "\n", "\r\n")), 0u);
    EXPECT_EQ(ReplaceAll(f.surface.fingerText, "\r\n", "").find('\n'), std::string::npos);
    EXPECT_EQ(f.engine.history.Current(), r.target);
  }
  EXPECT_EQ(f.surface.status, "");
  EXPECT_FALSE(f.surface.busy);
}

TEST(Finger, NormalizedAnswerLeavesNoFileInTheCache) {
  FetchFixture f;
  WriteFingerScripts(f.fx.dir);
  TestServer server;
  ASSERT_TRUE(server.StartFinger(f.fx.dir / "finger")) << server.Log();
  f.finger.port = server.port();
  std::string address = "rlist@127.0.0.1", error;
  std::string file = f.engine.LoadDocument(address, false, true, error);
  ASSERT_FALSE(file.empty()) << error;
  // With the normalizing argument true, the caller gets a copy in the work folder, and the answer
  // as received must not stay in the cache.
  EXPECT_EQ(std::filesystem::path(file).parent_path(), f.fx.dir / "work");
  EXPECT_TRUE(std::filesystem::is_empty(f.fx.dir / "cache"));
}

TEST(Finger, AnswerCutByAResetIsNoAnswer) {
  FetchFixture f;
  TestServer server;
  // Half the text arrives before the reset; it must be dropped, not passed off as a short but
  // complete answer.
  ASSERT_TRUE(server.StartRaw("reset", "half of an answer")) << server.Log();
  f.finger.port = server.port();
  std::string address = "rlist@127.0.0.1", error;
  EXPECT_EQ(f.Load(address, error), "");
  EXPECT_EQ(error, "L357");
  EXPECT_TRUE(std::filesystem::is_empty(f.fx.dir / "cache"));
}

TEST(Finger, RefusedOrOfflineGivesItsText) {
  FetchFixture f;
  f.finger.port = test::FreePort();  // nothing listens
  std::string address = "rlist@127.0.0.1", error;
  EXPECT_EQ(f.Load(address, error), "");
  EXPECT_EQ(error, "L357");

  // The port is still dead, so getting L294 in place of L357 shows that the offline state is
  // noticed before a connection is tried.
  test::FakeConnection offline(false);
  St().pgp.connection = &offline;
  EXPECT_EQ(f.Load(address, error), "");
  EXPECT_EQ(error, "L294");
}

TEST(Finger, ServerThatNeverAnswersEndsAfterNinetySeconds) {
  FetchFixture f;
  // The limit is measured on the test's clock, so ninety seconds can pass without the test really
  // waiting that long.
  f.UseManualTime();
  TestServer server;
  ASSERT_TRUE(server.StartRaw("stall")) << server.Log();
  f.finger.port = server.port();
  std::string address = "rlist@127.0.0.1", error;
  auto start = f.fx.clock.Now();
  EXPECT_EQ(f.Load(address, error), "");
  EXPECT_EQ(error, "L357");
  EXPECT_GE(std::chrono::duration_cast<std::chrono::seconds>(f.fx.clock.Now() - start).count(), 90);
}

}  // namespace
}  // namespace zvl
