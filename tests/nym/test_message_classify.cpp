/*
 * Checks how a message file is sorted into three flags: PGP content, header filter match and
 * partial message. Each test puts its filters into the shared state, which has to happen before
 * the call because the filters are not passed as an argument, and then reads the flags back
 * through reference parameters.
 */
#include "nym/message_classify.h"

#include <gtest/gtest.h>

#include <string>

#include "core/state.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

struct ClassifyCase {
  const char* name;
  std::string filters;
  std::string file;
  // Expected flags, in the order of the call's output arguments.
  bool pgp, filter, partial;
};

TEST(ClassifyMessageFile, Table) {
  // The 4100 filler characters push the armor line past the 4096-character head, so the PGP flag
  // must stay clear.
  const std::string pgpLate = std::string(4100, 'x') + "\r\n-----BEGIN PGP MESSAGE-----\r\n";
  // A caret needs an earlier line, so a match on the very first line does not count. The # takes
  // one digit: "spam#@" fits "spam7@x" but not "spamx@x".
  const ClassifyCase cases[] = {
      {"plain", "", "From: a\r\nSubject: hi\r\n\r\nbody\r\n", false, false, false},
      {"pgp message", "", "From: a\r\n\r\n-----begin pgp MESSAGE-----\r\n", true, false, false},
      {"pgp signed", "", "\r\n-----BEGIN PGP SIGNED MESSAGE-----\r\n", true, false, false},
      {"pgp after the head", "", pgpLate, false, false, false},
      {"bracket filter in other case", "[urgent]", "Subject: [URGENT] now\r\n", false, true, false},
      {"bracket is literal", "[urgent]", "Subject: urgent\r\n", false, false, false},
      {"caret begins a line", "^subject: win", "From: a\r\nSUBJECT: Win big\r\n", false, true,
       false},
      {"caret not on the first line", "^subject: win", "Subject: win\r\n", false, false, false},
      {"blank filter line skipped", "\r\n   \r\nnomatch\r\n", "anything\r\n", false, false, false},
      {"second filter matches", "nomatch\r\n\r\nfrom: spam#@", "From: spam7@x\r\n", false, true,
       false},
      {"digit wildcard", "spam#@", "From: spamx@x\r\n", false, false, false},
      {"partial", "", "From: a\r\nContent-Type: message/partial; id=\"x\"\r\n", false, false, true},
      {"partial without the blank", "", "From: a\r\nContent-Type:message/partial\r\n", false, false,
       false},
      {"partial not at a line start", "", "X-Content-Type: message/partial\r\n", false, false,
       false},
  };
  for (const auto& c : cases) {
    test::StateFixture fx;
    St().Cnf[CnfSec::Retrieval][CnfRetrieval::HeaderFilters] = c.filters;
    const auto path = fx.dir.Write("m.txt", c.file);
    // All start true, so a flag the call fails to clear shows up as a mismatch.
    bool pgp = true, filter = true, partial = true;
    ClassifyMessageFile(path.string(), pgp, filter, partial);
    EXPECT_EQ(pgp, c.pgp) << c.name;
    EXPECT_EQ(filter, c.filter) << c.name;
    EXPECT_EQ(partial, c.partial) << c.name;
  }
}

TEST(ClassifyMessageFile, MissingFileLeavesAllClear) {
  test::StateFixture fx;
  // With a filter set, the clear filter flag cannot be put down to an empty filter list.
  St().Cnf[CnfSec::Retrieval][CnfRetrieval::HeaderFilters] = "*";
  bool pgp = true, filter = true, partial = true;
  ClassifyMessageFile((fx.dir / "absent").string(), pgp, filter, partial);
  EXPECT_FALSE(pgp);
  EXPECT_FALSE(filter);
  EXPECT_FALSE(partial);
}

// A filter of many stars against a full 4096-character head that does not match.
TEST(ClassifyMessageFile, ManyStarFilterOnLongHead) {
  test::StateFixture fx;
  std::string filter;
  // Each "*a" can match at thousands of places in a head of only "a", and the closing "*q" never
  // fits, so plain backtracking would try a huge number of combinations before giving up.
  for (int i = 0; i < 100; ++i) filter += "*a";
  St().Cnf[CnfSec::Retrieval][CnfRetrieval::HeaderFilters] = filter + "*q";
  const auto path = fx.dir.Write("m.txt", std::string(10000, 'a'));
  bool pgp, matched, partial;
  ClassifyMessageFile(path.string(), pgp, matched, partial);
  EXPECT_FALSE(matched);
}

}  // namespace
}  // namespace zvl
