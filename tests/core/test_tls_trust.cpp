// The stored trust in certificates: per server (host and port), the older form of bare
// fingerprints taken over, and the question the user is asked.
#include <gtest/gtest.h>

#include "core/lang_ids.h"
#include "core/pdata_cells.h"
#include "core/state.h"
#include "core/tls_trust.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

const std::string kFp(64, 'a');

TlsPeerInfo Peer(const std::string& host, int port, const std::string& fp = kFp) {
  TlsPeerInfo p;
  p.host = host;
  p.port = port;
  p.fingerprint = fp;
  p.errors = "The certificate is self-signed, and untrusted";
  return p;
}

class TlsTrust : public testing::Test {
 protected:
  TlsTrust() {
    for (int n = LangId::CertificateNotVerified; n <= LangId::CertificateTitle; ++n)
      St().LangText[n] = "L" + std::to_string(n);
  }
  std::string& Cell() { return St().PData[PD::TrustedCertificates]; }
  bool Accept(const TlsPeerInfo& p, int answer) {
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
  EXPECT_EQ(Cell(), "mail.example:995=" + kFp);
  EXPECT_EQ(fx.ui.asked.size(), 2u);

  EXPECT_TRUE(Accept(Peer("mail.example", 995), mb::No)) << "trusted: not asked again";
  EXPECT_EQ(fx.ui.asked.size(), 2u);
  EXPECT_FALSE(Accept(Peer("mail.example", 465), mb::No)) << "another port is another server";
  EXPECT_FALSE(Accept(Peer("other.example", 995), mb::No));
  EXPECT_FALSE(Accept(Peer("mail.example", 995, std::string(64, 'b')), mb::No))
      << "another certificate for the same server";
  EXPECT_EQ(fx.ui.asked.size(), 5u);
  EXPECT_TRUE(Accept(Peer("mail.example", 465), mb::Yes));
  EXPECT_EQ(Cell(), "mail.example:995=" + kFp + " mail.example:465=" + kFp);
}

TEST_F(TlsTrust, OlderBareFingerprintGoesToTheFirstServerThatShowsIt) {
  const std::string other(64, 'c');
  Cell() = other + " " + kFp;
  EXPECT_TRUE(Accept(Peer("pop.example", 995), mb::No)) << "the user's trust is kept";
  EXPECT_TRUE(fx.ui.asked.empty());
  EXPECT_EQ(Cell(), other + " pop.example:995=" + kFp);
  EXPECT_FALSE(Accept(Peer("evil.example", 995), mb::No)) << "and not handed to every server";
  EXPECT_EQ(fx.ui.asked.size(), 1u);
  EXPECT_TRUE(Accept(Peer("pop.example", 995), mb::No));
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
  EXPECT_EQ(fx.ui.asked[1].text.find("L792"), std::string::npos);

  p.nameMismatch = true;  // never trusted, never asked
  EXPECT_FALSE(Accept(p, mb::Yes));
  EXPECT_EQ(fx.ui.asked.size(), 2u);
}

}  // namespace
}  // namespace zvl
