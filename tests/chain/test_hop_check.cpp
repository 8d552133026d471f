/*
 * Tests CheckHop, which looks up the remailer of one hop, compares its capabilities with the
 * directives and returns whether the hop may be used. Along the way it rewrites the directives and
 * reports the padding text and size limit in the result. Req builds a request without capability
 * warnings, Asking one that may open message boxes; their answers are scripted in ui.msgBoxAnswers
 * before the call and the boxes are read back from ui.asked. Accepted questions stay in the shared
 * state, so the order of the checks within a test matters.
 */
#include <gtest/gtest.h>

#include "chain/chain_fixture.h"
#include "chain/hop_check.h"
#include "core/mail_date.h"
#include "core/program_clock.h"
#include "core/util_date.h"
#include "platform/scripted_random.h"

namespace zvl {
namespace {

using test::ChainFixture;

class HopCheckTest : public ::testing::Test, public ChainFixture {
 protected:
  HopCheckRequest Req(const std::string& hop, const std::string& directives,
                      const std::string& next = "", const std::string& final = "") {
    // chainType, positionCode, silent and blockNumber keep their defaults; a test that needs
    // others changes the returned request.
    HopCheckRequest q;
    q.hop = hop;
    q.directives = directives;
    q.hopNumber = 1;
    q.nextHop = next;
    q.finalDestination = final;
    return q;
  }
  // Interactive, with capability warnings on.
  HopCheckRequest Asking(const std::string& hop, const std::string& directives,
                         const std::string& next = "", const std::string& final = "") {
    // Warnings need both this cell and the flag in the request. The cell stays set for the rest of
    // the test, so a later Req differs from Asking only by its flag.
    St().Cnf[CnfSec::Books][CnfBooks::CapabilityWarnings] = "1";
    auto q = Req(hop, directives, next, final);
    q.warnings = true;
    return q;
  }
  // The result and the limits are members and are reused by successive checks, which lets the
  // tests see that an earlier value does not linger.
  bool Check(HopCheckRequest q) { return CheckHop(q, out, limits); }

  HopCheckResult out;
  HopLimitRecord limits;
};

struct RewriteCase {
  const char* label;
  const char* directives;
  const char* next;
  const char* final;
  const char* expected;
  const char* padding;
};
void PrintTo(const RewriteCase& c, std::ostream* os) { *os << c.label; }

class DirectiveRewrite : public HopCheckTest, public ::testing::WithParamInterface<RewriteCase> {};

TEST_P(DirectiveRewrite, Output) {
  const auto& c = GetParam();
  // No warnings are requested, so the rewriting shows on its own and no box may appear.
  ASSERT_TRUE(Check(Req("alpha", c.directives, c.next, c.final)));
  EXPECT_EQ(out.directives, c.expected);
  EXPECT_EQ(out.padding, c.padding);
  EXPECT_TRUE(ui.asked.empty());
}

// Destination lines move to the front with the last one first, and Test-To goes to the end, where
// only the latest counts. $next becomes the address of the next hop, except that AUTO has none yet
// and is written as given; a mixed spelling such as $NeXt is left alone. The %%%%garbage line
// leaves the directives and its value goes to the padding. A cut mark line is added for it unless
// the value is 0 or the hop has its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, DirectiveRewrite,
    ::testing::Values(
        RewriteCase{"destinations_first_last_written_first",
                    "Latent-Time: 1:00\r\nAnon-To: a@b.c\r\nRequest-Remailing-To: d@e.f\r\n", "",
                    "", "Request-Remailing-To: d@e.f\r\nAnon-To: a@b.c\r\nLatent-Time: 1:00\r\n",
                    ""},
        RewriteCase{"six_variable_forms_only",
                    "Anon-To: $next\r\nX-A: $Next $NEXT\r\nX-B: $final$Final$FINAL $NeXt\r\n",
                    "beta", "f@x.y",
                    "Anon-To: beta@ex.org\r\nX-A: beta@ex.org beta@ex.org\r\nX-B: f@x.yf@x.yf@x.y "
                    "$NeXt\r\n",
                    ""},
        RewriteCase{"test_to_last_later_wins",
                    "Test-To: t1@x.y\r\nAnon-To: a@b.c\r\nTest-To: t2@x.y\r\nX-Z: z\r\n", "", "",
                    "Anon-To: a@b.c\r\nX-Z: z\r\nTest-To: t2@x.y\r\n", ""},
        RewriteCase{"padding_taken_out_and_cut_mark_added", "Anon-To: a@b.c\r\n%%%%garbage: 4\r\n",
                    "", "", "Anon-To: a@b.c\r\nCutmarks: -----BEGIN GARBAGE-----\r\n", "4"},
        RewriteCase{"own_cut_mark_line_kept", "CUTMARKS: ##\r\nAnon-To: a@b.c\r\n%%%%GARBAGE: 4",
                    "", "", "Anon-To: a@b.c\r\nCUTMARKS: ##\r\n", "4"},
        RewriteCase{"padding_0_no_cut_mark", "Anon-To: a@b.c\r\n%%%%Garbage: 0\r\n", "", "",
                    "Anon-To: a@b.c\r\n", "0"},
        RewriteCase{"blank_values_and_lines_without_colon_dropped",
                    "  Anon-To :   a@b.c\r\nno colon\r\nX-E:   \r\n", "", "", "Anon-To: a@b.c\r\n",
                    ""},
        RewriteCase{"posting_destination_becomes_first_line", "Latent-Time: 1:00\r\n", "",
                    "Post-To: alt.test", "Post-To: alt.test\r\nLatent-Time: 1:00\r\n", ""},
        RewriteCase{"auto_next_written_as_given", "Anon-To: $next\r\n", "AUTO", "",
                    "Anon-To: AUTO\r\n", ""}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(HopCheckTest, AutoNextHopDrawsNoForwardingQuestion) {
  // AUTO is not yet a remailer, so there is nothing to check the hand-over against.
  EXPECT_TRUE(Check(Asking("beta", "Anon-To: $next\r\n", "AUTO")));
  EXPECT_EQ(out.directives, "Anon-To: AUTO\r\n");
  EXPECT_TRUE(ui.asked.empty());
}

TEST_F(HopCheckTest, LastHopForwardingToNextLosesItsOnlyDestination) {
  // Without a next hop $next has no value, so the line is dropped and the hop has nowhere to send
  // to. A silent check fails on that; an interactive one leaves it to the user, and OK lets the
  // empty directives through.
  EXPECT_FALSE(Check([&] {
    auto q = Req("beta", "Anon-To: $next\r\n");
    q.silent = true;
    return q;
  }()));
  EXPECT_TRUE(ui.asked.empty());
  ui.msgBoxAnswers = {mb::OK};
  EXPECT_TRUE(Check(Asking("beta", "Anon-To: $next\r\n")));
  ASSERT_EQ(ui.asked.size(), 1u);
  EXPECT_EQ(ui.asked[0].text, "beta [1] L178");
  EXPECT_EQ(out.directives, "");
}

TEST_F(HopCheckTest, AcceptedWarningIsNotAskedAgainCancelKeepsNoKey) {
  const std::string d = "Anon-To: a@b.c\r\nEncrypt-Key: k\r\n";
  // beta offers cpunk, pgp and latent but nothing for Encrypt-Key, which causes the question.
  ui.msgBoxAnswers = {mb::Cancel};
  EXPECT_FALSE(Check(Asking("beta", d)));
  ASSERT_EQ(ui.asked.size(), 1u);
  EXPECT_EQ(ui.asked[0].text,
            "beta [1] L173 Encrypt-Key\r\r" + std::string(13, ' ') + "\rcpunk pgp latent");
  EXPECT_EQ(ui.asked[0].style, mb::OKCancel | mb::Information);
  EXPECT_EQ(ui.asked[0].title, "L168");
  EXPECT_TRUE(St().chain.ConfirmedWarnings.keys.empty());

  // One answer serves two checks: the first OK is remembered, so the second check opens no box.
  // The count of 2 is the cancelled box and the accepted one.
  ui.msgBoxAnswers = {mb::OK};
  EXPECT_TRUE(Check(Asking("beta", d)));
  EXPECT_TRUE(Check(Asking("beta", d)));
  EXPECT_EQ(ui.Count("MsgBox"), 2);
  // Another hop number is another question.
  auto q = Asking("beta", d);
  // The block number stands before the hop number in the brackets. The 30 characters compared
  // below reach exactly to the two CRs.
  q.hopNumber = 2;
  q.blockNumber = 3;
  ui.msgBoxAnswers = {mb::OK};
  EXPECT_TRUE(Check(q));
  EXPECT_EQ(ui.asked.back().text.substr(0, 30), "beta [3, 2] L173 Encrypt-Key\r\r");
  // Silent: no box, false.
  auto s = Req("beta", d);
  // This is the same hop and problem that was accepted above, yet the check fails: an earlier OK
  // does not count for silent checks.
  s.silent = true;
  EXPECT_FALSE(Check(s));
  EXPECT_EQ(ui.Count("MsgBox"), 3);
}

TEST_F(HopCheckTest, ReplyBlockLimitsOnlyOnHopsOfferingMax) {
  ScriptedRandom draws;
  // The single draw adds up to seven hours to the given 24. At 0.5 that is 3.5, so Max-Date lies
  // 27.5 hours after the clock, which is fixed so that the test computes the same date.
  draws.units = {0.5};
  ScopedRandomSource use(draws);
  clock.Set(std::chrono::system_clock::from_time_t(1700000000));
  limits.enabled = true;
  limits.count = "1";
  limits.hoursFromNow = "24";
  ASSERT_TRUE(Check(Req("alpha", "Anon-To: a@b.c\r\n")));
  EXPECT_EQ(out.directives, "Anon-To: a@b.c\r\nMax-Count: 1\r\nMax-Date: " +
                                FormatMailDate(0, SafeNow() + (7 * 0.5 + 24) / 24) + "\r\n");
  EXPECT_TRUE(limits.applied);
  EXPECT_EQ(draws.drawn, 1);

  // beta does not offer max, so its directives stay free of limits and applied is set back to
  // false.
  ASSERT_TRUE(Check(Req("beta", "Anon-To: a@b.c\r\n")));
  EXPECT_EQ(out.directives, "Anon-To: a@b.c\r\n");
  EXPECT_FALSE(limits.applied);

  // The hop's own lines keep the block's out; a fixed date is used when no hours are given.
  limits.size = "20";
  limits.hoursFromNow = "";
  limits.fixedDate = "1 Jan 2030";
  // The hop's own lines are recognised in any case and also without the hyphen, so MaxSize: 5
  // keeps out the block's 20. Only the date is added, and that is enough for applied to be true.
  ASSERT_TRUE(Check(Req("alpha", "Anon-To: a@b.c\r\nmax-count: 3\r\nMaxSize: 5\r\n")));
  EXPECT_EQ(out.directives,
            "Anon-To: a@b.c\r\nmax-count: 3\r\nMaxSize: 5\r\nMax-Date: 1 Jan 2030\r\n");
  EXPECT_TRUE(limits.applied);
}

TEST_F(HopCheckTest, SizeLimitFromKlen) {
  ASSERT_TRUE(Check(Req("alpha", "Anon-To: a@b.c\r\n")));
  EXPECT_EQ(out.sizeLimit, 1000 * 1024);
  // The second check must give 0, for no limit, and not leave the value found for alpha.
  ASSERT_TRUE(Check(Req("beta", "Anon-To: a@b.c\r\n")));
  EXPECT_EQ(out.sizeLimit, 0);
}

TEST_F(HopCheckTest, RemixToListOnRemailerWithoutExt) {
  ui.msgBoxAnswers = {mb::OK};
  // The missing ext is reported once for the list and then once for each of the three entries.
  // Spaces around entries and the capital in M3 do no harm: M3 counts as the next hop, so no L414
  // line appears.
  ASSERT_TRUE(Check(Asking("remixer", "Remix-To: m1, m2 ,M3\r\n", "m3")));
  ASSERT_EQ(ui.asked.size(), 1u);
  const std::string lead = "remixer [1] ";
  EXPECT_EQ(ui.asked[0].text, lead + "L187 (ext)\r\n" + lead + "L188 Remix-To  (ext)\r\n" + lead +
                                  "L188 Remix-To  (ext)\r\n" + lead +
                                  "L188 Remix-To  (ext)\r\n\r\r" +
                                  "  R          \rcpunk mix pgp latent remix");
}

TEST_F(HopCheckTest, EncryptToListAsksForExtOnce) {
  ui.msgBoxAnswers = {mb::OK};
  ASSERT_TRUE(Check(Asking("repgper", "Encrypt-To: m1,m2,m3\r\n", "m3")));
  ASSERT_EQ(ui.asked.size(), 1u);
  const std::string lead = "repgper [1] ";
  // Only the part before the two CRs is compared; the capabilities of the remailer follow after
  // it.
  EXPECT_EQ(ui.asked[0].text.substr(0, ui.asked[0].text.find("\r\r")),
            lead + "L187 (ext)\r\n" + lead + "L188 (ext)\r\n");
}

// One row holds a directive on alpha, the next hop, the list of broken chains and the problem
// lines expected from them.
struct ListCase {
  const char* label;
  const char* directive;
  const char* next;
  const char* pairs;  // PData(42)
  const char* problem;
};
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.label; }

class ListRules : public HopCheckTest, public ::testing::WithParamInterface<ListCase> {};

// On alpha (ext, but neither remix nor repgp: those lines are expected too).
TEST_P(ListRules, Problem) {
  const auto& c = GetParam();
  St().PData[PD::BrokenChains] = c.pairs;
  // The OK lets the check succeed even when problems are found, so each row can go on to compare
  // the text.
  ui.msgBoxAnswers = {mb::OK};
  ASSERT_TRUE(Check(Asking("alpha", c.directive, c.next)));
  std::string text = ui.asked.empty() ? "" : ui.asked[0].text;
  // A message without the two CRs, as for Anon-To, is compared whole, because substr takes the
  // npos from find as "up to the end".
  EXPECT_EQ(text.substr(0, text.find("\r\r")), c.problem);
}

// The last entry of a Remix-To list must be the next hop. A random entry, another remailer or no
// next hop at all each add the L414 line. A broken pair is looked for between neighbouring entries
// under the type-II heading, so (m1 m2) is reported at m2, and for the hand-over to the list under
// the type-I heading, written as (alpha .remix). Anon-To is compared with the address of the next
// hop without regard to case.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListRules,
    ::testing::Values(ListCase{"remix_last_entry_is_next", "Remix-To: m1\r\n", "m1", "",
                               "alpha [1] L173 Remix-To\r\n"},
                      ListCase{"remix_last_entry_random", "Remix-To: random\r\n", "m1", "",
                               "alpha [1] L173 Remix-To\r\nalpha [1] L414  [Remix-To]\r\n"},
                      ListCase{"remix_last_entry_other_remailer", "Remix-To: m2\r\n", "m1", "",
                               "alpha [1] L173 Remix-To\r\nalpha [1] L414  [Remix-To]\r\n"},
                      ListCase{"remix_on_last_hop", "Remix-To: m1\r\n", "", "",
                               "alpha [1] L173 Remix-To\r\nalpha [1] L414  [Remix-To]\r\n"},
                      ListCase{"remix_entry_without_mix", "Remix-To: beta\r\n", "beta", "",
                               "alpha [1] L173 Remix-To\r\nalpha [1] : beta L167\r\n"},
                      ListCase{"remix_broken_pair_of_entries", "Remix-To: m1,m2\r\n", "m2",
                               "Broken type-II remailer chains:\n(m1 m2)",
                               "alpha [1] L173 Remix-To\r\nalpha [1] : m2 L167\r\n"},
                      ListCase{"remix_broken_hand_over", "Remix-To: m1\r\n", "m1",
                               "Broken type-I remailer chains:\n(alpha .remix)",
                               "alpha [1] L173 Remix-To\r\nalpha [1] L171\r\n"},
                      ListCase{"encrypt_entry_without_pgp", "Encrypt-To: mixhyb\r\n", "mixhyb", "",
                               "alpha [1] L173 Encrypt-To\r\nalpha [1] : mixhyb L170\r\nalpha [1] "
                               "L414  [Encrypt-To]\r\n"},
                      ListCase{"anon_to_other_address", "Anon-To: x@y.z\r\n", "beta", "",
                               "alpha [1] L414  [Anon-To]"},
                      ListCase{"anon_to_next_address_any_case", "Anon-To: BETA@ex.org\r\n", "beta",
                               "", ""}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(HopCheckTest, NymServerHopIsNeverCheckedOrAsked) {
  // Sets up several things that raise questions elsewhere: warnings on, a remix position,
  // unsupported directives and an unknown next hop. None may matter here, yet the directives are
  // still rewritten and the size limit is still filled in.
  St().Cnf[CnfSec::Books][CnfBooks::MiddlemanWarning] = "1";
  auto q = Asking("alpha", "Encrypt-Key: k\r\nAnon-To: $next\r\nRemix-To: m1,m2\r\n", "zzz@ex.org");
  q.chainType = chaintype::NymServer;
  q.positionCode = 2;
  ASSERT_TRUE(Check(q));
  EXPECT_TRUE(ui.asked.empty());
  EXPECT_EQ(out.directives, "Remix-To: m1,m2\r\nAnon-To: zzz@ex.org\r\nEncrypt-Key: k\r\n");
  EXPECT_EQ(out.sizeLimit, 1024000);
}

TEST_F(HopCheckTest, UnknownRemailers) {
  // An unknown name: the critical message, whatever `warnings` says.
  auto q = Req("nosuch", "Anon-To: a@b.c\r\n");
  EXPECT_FALSE(Check(q));
  ASSERT_EQ(ui.asked.size(), 1u);
  // This message carries no hop number, unlike the capability warnings.
  EXPECT_EQ(ui.asked[0].text, "nosuch L165");
  EXPECT_EQ(ui.asked[0].style, mb::OKOnly | mb::Critical);
  EXPECT_EQ(ui.asked[0].title, "L176");
  // Silent: no box.
  q = Req("nosuch", "Anon-To: a@b.c\r\n");
  q.silent = true;
  EXPECT_FALSE(Check(q));
  EXPECT_EQ(ui.asked.size(), 1u);
  // An unknown address is accepted in a Cypherpunk chain and not checked further.
  EXPECT_TRUE(Check(Asking("Who@Else.org", "Encrypt-Key: k\r\nAnon-To: a@b.c\r\n")));
  EXPECT_EQ(ui.asked.size(), 1u);
  // ... but not in a Mixmaster chain.
  q = Req("who@else.org", "");
  // A Mixmaster hop must be a known remailer, so an address alone is not enough. The text starts
  // with a space because no name was found to put before it.
  q.chainType = chaintype::Mixmaster;
  EXPECT_FALSE(Check(q));
  EXPECT_EQ(ui.asked.back().text, " L165");
  // At a remix position the user is asked.
  q = Asking("who@else.org", "Anon-To: a@b.c\r\n");
  // A remix position needs a capability that cannot be looked up for an unknown address, so the
  // user decides, and Cancel fails the hop.
  q.positionCode = 1;
  ui.msgBoxAnswers = {mb::Cancel};
  EXPECT_FALSE(Check(q));
  EXPECT_EQ(ui.asked.back().text, "who@else.org [1] L261\r\r(L260.)");
}

TEST_F(HopCheckTest, NeverChosenListFailsOnlySilentChecks) {
  // One name per line, compared without regard to case: BETA covers beta. The list does not stop a
  // hop that the user named, only checks made silently.
  St().Cnf[CnfSec::Remailers][CnfRemailers::NeverChosen] = "x\r\nBETA\r\n";
  auto q = Req("beta", "Anon-To: a@b.c\r\n");
  EXPECT_TRUE(Check(q));
  q.silent = true;
  EXPECT_FALSE(Check(q));
  // Limited to the exemption list: a remailer not on it fails silent checks.
  St().Cnf[CnfSec::Remailers][CnfRemailers::NeverChosen] = "";
  St().Cnf[CnfSec::Remailers][CnfRemailers::ExemptionEffect] = "4";
  St().Cnf[CnfSec::Remailers][CnfRemailers::ExemptionList] =
      "alpha\r\nbeta";  // beta's line lacks CR LF
  // An entry counts only with its line end, so the unfinished last line does not exempt beta.
  // Adding the CR LF is all that changes for the next check.
  EXPECT_FALSE(Check(q));
  St().Cnf[CnfSec::Remailers][CnfRemailers::ExemptionList] = "alpha\r\nbeta\r\n";
  EXPECT_TRUE(Check(q));
}

TEST_F(HopCheckTest, MiddlemanAsLastHopAndRemixPosition) {
  St().Cnf[CnfSec::Books][CnfBooks::MiddlemanWarning] = "1";
  ui.msgBoxAnswers = {mb::Cancel};
  // No next hop is given, so gamma would be last. With beta after it the question is not asked and
  // the count of boxes stays at 1.
  EXPECT_FALSE(Check(Asking("gamma", "Anon-To: a@b.c\r\n")));
  EXPECT_EQ(ui.asked.back().text, "gamma [1] L557");
  EXPECT_EQ(ui.asked.back().style, mb::OKCancel | mb::Exclamation);
  EXPECT_TRUE(Check(Asking("gamma", "Anon-To: $next\r\n", "beta")));
  EXPECT_EQ(ui.asked.size(), 1u);

  // Position code 2 needs a remailer with mix, code 1 one with remix. beta has neither, remixer
  // has both, and m1 fails at code 1 although it would do at code 2.
  auto q = Req("beta", "Anon-To: a@b.c\r\n");
  q.silent = true;
  q.positionCode = 2;
  EXPECT_FALSE(Check(q));  // no " mix "
  q.hop = "remixer";
  q.positionCode = 1;
  EXPECT_TRUE(Check(q));
  q.hop = "m1";  // mix but no remix
  EXPECT_FALSE(Check(q));
}

TEST_F(HopCheckTest, PostingQuestionOncePerRemailer) {
  ui.msgBoxAnswers = {mb::OK};
  EXPECT_TRUE(Check(Asking("beta", "Anon-To: a@b.c\r\n", "", "Post: alt.test")));
  ASSERT_EQ(ui.asked.size(), 1u);
  // The text names no hop number, so one answer covers the remailer wherever it stands in the
  // chain.
  EXPECT_EQ(ui.asked[0].text, "beta L173 post");
  EXPECT_TRUE(Check(Asking("beta", "Anon-To: a@b.c\r\n", "", "Post: alt.test")));
  EXPECT_EQ(ui.asked.size(), 1u);
  // A remailer whose name merely ends like another's is asked on its own.
  St().chain.ConfirmedWarnings.Clear();
  // A key is the problem text, %%% and the remailer name. The name has to match as a whole:
  // looking only at the end of the key would let xbeta answer for beta.
  St().chain.ConfirmedWarnings.Add("L186 (ext)%%%xbeta");
  ui.msgBoxAnswers = {mb::OK};
  EXPECT_TRUE(Check(Asking("beta", "Anon-To: a@b.c\r\n", "", "Post: alt.test")));
  EXPECT_EQ(ui.asked.size(), 2u);
  // An earlier accepted problem of the same remailer covers it.
  St().chain.ConfirmedWarnings.Clear();
  St().chain.ConfirmedWarnings.Add("L186 (ext)%%%beta");
  EXPECT_TRUE(Check(Asking("beta", "Anon-To: a@b.c\r\n", "", "Post: alt.test")));
  EXPECT_EQ(ui.asked.size(), 2u);
  // Silent: fails.
  auto q = Req("beta", "Anon-To: a@b.c\r\n", "", "Post: alt.test");
  // The accepted key for beta is still stored here, but a silent check does not use it.
  q.silent = true;
  EXPECT_FALSE(Check(q));
}

TEST_F(HopCheckTest, BrokenPairWithNextHop) {
  // The pair is directed, from the sending remailer to the receiving one, and names the two hops
  // of the chain below.
  St().PData[PD::BrokenChains] = "Broken type-I remailer chains:\r\n(alpha beta)\r\n";
  ui.msgBoxAnswers = {mb::Cancel};
  EXPECT_FALSE(Check(Asking("alpha", "Anon-To: $next\r\n", "beta")));
  EXPECT_EQ(ui.asked.back().text, "alpha [1] L169 beta");
  // A hop that does not forward straight to the next one is not asked.
  EXPECT_TRUE(Check(Asking("alpha", "Anon-To: $next\r\nRand-Hop: 2\r\n", "beta")));
  EXPECT_EQ(ui.asked.size(), 1u);
}

TEST_F(HopCheckTest, MixmasterDirectivesNeedHybrid) {
  // The hops of a Mixmaster chain are looked up in this list, so it has to be in place before the
  // first check.
  dir.Write("type2.lis", "mixhyb mixhyb@ex.org K1 2.0\r\nm1 m1@ex.org K2 2.0\r\n");
  St().Cnf[CnfSec::Remailers][CnfRemailers::MixFolder] = dir.path().string();
  St().Cnf[CnfSec::Remailers][CnfRemailers::MixListFile] = "type2.lis";
  ui.msgBoxAnswers = {mb::OK};
  auto q = Asking("m1", "X-Foo: 1\r\n");
  q.chainType = chaintype::Mixmaster;
  EXPECT_TRUE(Check(q));
  EXPECT_EQ(ui.asked.back().text, "m1 [1] L190");
  // The same directive on a hybrid remailer raises no question, so the only box is still the one
  // for m1.
  q = Asking("mixhyb", "X-Foo: 1\r\n");
  q.chainType = chaintype::Mixmaster;
  EXPECT_TRUE(Check(q));
  EXPECT_EQ(ui.asked.size(), 1u);
}

}  // namespace
}  // namespace zvl
