// The stored trust in certificates: per server (host and port), the older form of bare
// fingerprints taken over, and the questions the user is asked: a first contact, and a server
// whose certificate changed since the user trusted one for it.
#include <gtest/gtest.h>

#include "core/lang_ids.h"
#include "core/pdata_cells.h"
#include "core/state.h"
#include "core/tls_trust.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

// The fingerprint Peer uses unless told otherwise. Tests that need a different certificate repeat
// another letter to the same length.
const std::string kFp(64, 'a');

TlsPeerInfo Peer(const std::string& host, int port, const std::string& fp = kFp) {
  TlsPeerInfo p;
  p.host = host;
  p.port = port;
  p.fingerprint = fp;
  p.errors = "The certificate is self-signed, and untrusted";
  return p;
}

// Joins a scripted UI to a store that keeps its entries in one text cell of the shared state.
// Cell() returns a reference, so a test can both seed the stored trust and read what a call left
// there.
class TlsTrust : public testing::Test {
 protected:
  TlsTrust() {
    // Each text is its own number, so a question's wording shows which texts were used and in
    // which order. The members are built before this body runs, so the texts go into the state
    // that fx has already set up.
    for (int n = LangId::CertificateNotVerified; n <= LangId::CertificateTitle; ++n)
      St().LangText[n] = "L" + std::to_string(n);
    for (int n = LangId::CertificateChanged; n <= LangId::TrustChangedCertificate; ++n)
      St().LangText[n] = "L" + std::to_string(n);
  }
  std::string& Cell() { return St().PData[PD::TrustedCertificates]; }
  bool Accept(const TlsPeerInfo& p, int answer) {
    // Replacing the list drops an answer left over from a call that asked nothing; otherwise it
    // would answer the next question.
    fx.ui.msgBoxAnswers = {answer};
    return AcceptUntrustedCertificate(p, store, &fx.ui);
  }
  test::StateFixture fx;
  SettingsTrustStore store;
};

TEST_F(TlsTrust, YesTrustsTheCertificateForThatServerOnly) {
  EXPECT_FALSE(Accept(Peer("Mail.Example", 995), mb::No));
  EXPECT_EQ(Cell(), "");
  EXPECT_TRUE(Accept(Peer("Mail.Example", 995), mb::Yes));
  // An entry is host:port=fingerprint with the host in lower case, so the later look-up of
  // "mail.example" finds what "Mail.Example" stored.
  EXPECT_EQ(Cell(), "mail.example:995=" + kFp);
  EXPECT_EQ(fx.ui.asked.size(), 2u);

  // No is scripted here, so a true result can only come from the stored entry.
  EXPECT_TRUE(Accept(Peer("mail.example", 995), mb::No)) << "trusted: not asked again";
  EXPECT_EQ(fx.ui.asked.size(), 2u);
  EXPECT_FALSE(Accept(Peer("mail.example", 465), mb::No)) << "another port is another server";
  EXPECT_FALSE(Accept(Peer("other.example", 995), mb::No));
  EXPECT_FALSE(Accept(Peer("mail.example", 995, std::string(64, 'b')), mb::No))
      << "another certificate for the same server";
  EXPECT_EQ(fx.ui.asked.size(), 5u);
  EXPECT_TRUE(Accept(Peer("mail.example", 465), mb::Yes));
  // A new server's entry goes to the end, after a blank, and leaves the earlier ones as they were.
  EXPECT_EQ(Cell(), "mail.example:995=" + kFp + " mail.example:465=" + kFp);
}

TEST_F(TlsTrust, ChangedCertificateGetsItsOwnQuestionAndYesReplacesTheOldTrust) {
  const std::string fpNew(64, 'b');
  // The new fingerprint is already trusted for news.example. That must not help mail.example,
  // since trust belongs to a server and not to a certificate alone.
  const std::string other = "news.example:563=" + fpNew;
  Cell() = "mail.example:995=" + kFp + " " + other;
  TlsPeerInfo changed = Peer("Mail.Example", 995, fpNew);

  EXPECT_FALSE(Accept(changed, mb::No));
  ASSERT_EQ(fx.ui.asked.size(), 1u);
  const auto& q = fx.ui.asked[0];
  // The question shows the stored fingerprint first and the offered one second, and names the host
  // as the caller wrote it, not in the stored lower case.
  EXPECT_EQ(q.text, "L910 Mail.Example:995\r\n" + changed.errors + "\r\n\r\nL911\r\n" + kFp +
                        "\r\n\r\nL912\r\n" + fpNew + "\r\n\r\nL913\r\n\r\nL914");
  EXPECT_EQ(q.style, mb::YesNo | mb::Exclamation | mb::DefaultButton2) << "No is the default";
  EXPECT_EQ(q.title, "L795");
  EXPECT_EQ(Cell(), "mail.example:995=" + kFp + " " + other) << "No keeps the old trust";
  EXPECT_TRUE(Accept(Peer("mail.example", 995), mb::No)) << "the old certificate still passes";

  EXPECT_TRUE(Accept(changed, mb::Yes));
  // The old entry is taken out and the new one added at the end, so news.example now comes first
  // and mail.example has just one entry.
  EXPECT_EQ(Cell(), other + " mail.example:995=" + fpNew) << "Yes replaces the old trust";
  EXPECT_TRUE(Accept(changed, mb::No));
  EXPECT_EQ(fx.ui.asked.size(), 2u) << "the new one is trusted: not asked again";
  EXPECT_FALSE(Accept(Peer("mail.example", 995), mb::No)) << "the replaced one is not let through";
  EXPECT_NE(fx.ui.asked.back().text.find("L911\r\n" + fpNew + "\r\n\r\nL912\r\n" + kFp),
            std::string::npos)
      << "a change back is a change again";

  changed.expired = true;  // an expired new certificate is named as such in this question too
  changed.fingerprint = std::string(64, 'd');
  EXPECT_FALSE(Accept(changed, mb::No));
  // rfind with position 0 can match only at the start, so this checks how the text begins.
  EXPECT_EQ(fx.ui.asked.back().text.rfind("L910 Mail.Example:995\r\nL792\r\n", 0), 0u);
  changed.nameMismatch = true;  // another host's certificate is refused unasked, as always
  EXPECT_FALSE(Accept(changed, mb::Yes));
  // Three questions came before the expired one. The mismatched name adds none, although a Yes was
  // waiting.
  EXPECT_EQ(fx.ui.asked.size(), 4u);
}

TEST_F(TlsTrust, FirstContactKeepsItsQuestionNextToOtherServersTrust) {
  // "mail.example:99" is how both stored keys begin. A look-up that compared only the start would
  // take this first contact for a changed certificate and ask the wrong question.
  Cell() = "mail.example:995=" + kFp + " mail.example:9950=" + kFp;
  const TlsPeerInfo p = Peer("mail.example", 99, std::string(64, 'b'));  // a prefix of neither
  EXPECT_FALSE(Accept(p, mb::No));
  ASSERT_EQ(fx.ui.asked.size(), 1u);
  EXPECT_EQ(fx.ui.asked[0].text, "L791 mail.example:99\r\n" + p.errors + "\r\n\r\nL793\r\n" +
                                     p.fingerprint + "\r\n\r\nL794");
  EXPECT_EQ(fx.ui.asked[0].style, mb::YesNo | mb::Exclamation | mb::DefaultButton2);
}

TEST_F(TlsTrust, OlderBareFingerprintGoesToTheFirstServerThatShowsIt) {
  const std::string other(64, 'c');
  Cell() = other + " " + kFp;
  EXPECT_TRUE(Accept(Peer("pop.example", 995), mb::No)) << "the user's trust is kept";
  EXPECT_TRUE(fx.ui.asked.empty());
  // The bare fingerprint is rewritten as an entry of the server that showed it, while the
  // unrelated one stays bare. From then on another server with the same certificate has to ask.
  EXPECT_EQ(Cell(), other + " pop.example:995=" + kFp);
  EXPECT_FALSE(Accept(Peer("evil.example", 995), mb::No)) << "and not handed to every server";
  EXPECT_EQ(fx.ui.asked.size(), 1u);
  EXPECT_TRUE(Accept(Peer("pop.example", 995), mb::No));

  // A server that holds an entry takes an older bare one it shows in place of its own.
  Cell() = "pop.example:995=" + other + " " + kFp;
  EXPECT_TRUE(Accept(Peer("pop.example", 995), mb::No));
  // The old entry had another fingerprint, yet no changed-certificate question comes up: the bare
  // one counts as trust already given. It moves into the entry, so it is not left behind for a
  // second server.
  EXPECT_EQ(Cell(), "pop.example:995=" + kFp);
}

TEST_F(TlsTrust, QuestionNamesTheServerAndAnExpiredCertificate) {
  TlsPeerInfo p = Peer("mail.example", 995);
  p.expired = true;
  EXPECT_FALSE(Accept(p, mb::No));
  ASSERT_EQ(fx.ui.asked.size(), 1u);
  const std::string& text = fx.ui.asked[0].text;
  EXPECT_EQ(text.rfind("L791 mail.example:995\r\nL792\r\n", 0), 0u) << text;
  EXPECT_NE(text.find("L793\r\n" + kFp), std::string::npos);
  EXPECT_NE(text.find("L794"), std::string::npos);
  p.expired = false;
  EXPECT_FALSE(Accept(p, mb::No));
  // The expiry text appears only for an expired certificate; the rest of the question is the same.
  EXPECT_EQ(fx.ui.asked[1].text.find("L792"), std::string::npos);

  p.nameMismatch = true;  // never trusted, never asked
  EXPECT_FALSE(Accept(p, mb::Yes));
  EXPECT_EQ(fx.ui.asked.size(), 2u);
}

}  // namespace
}  // namespace zvl
