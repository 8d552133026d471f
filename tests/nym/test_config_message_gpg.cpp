// The configuration message against a throwaway GnuPG home: the account key travels in the
// message, each reply block peels with the remailers' keys into the hop directives of the
// book, the registry records the same passphrases under the block's tag, and neither the
// book log nor the book file holds a passphrase outside the hop directives.
#include <gtest/gtest.h>

#include <filesystem>

#include "config_message_fixture.h"
#include "core/pdata_cells.h"
#include "core/util_text.h"
#include "pgp/key_list.h"
#include "support/gnupg_home.h"
#include "support/temp_dir.h"

namespace zvl::test {
namespace {

namespace fs = std::filesystem;

std::string CapLine(const std::string& name, const std::string& caps) {
  return "$remailer{\"" + name + "\"} = \"<" + name + "@ex.org> " + caps + "\";";
}

// The text between `from` and the next `to` (from the end of `from`).
std::string Between(const std::string& text, const std::string& from, const std::string& to,
                    std::size_t& at) {
  const std::size_t start = text.find(from, at);
  if (start == std::string::npos) return "";
  const std::size_t end = text.find(to, start + from.size());
  at = end == std::string::npos ? text.size() : end;
  return text.substr(start + from.size(), at - start - from.size());
}

class ConfigMessageGpg : public ::testing::Test, public ConfigMessageFixture {
 protected:
  ConfigMessageGpg() {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    for (const char* name : {"alpha", "beta"})
      home.MakeKey(std::string("Remailer <") + name + "@ex.org>");
    home.MakeKey("Me <me@nym.example.net>");
    St().RString[0] = CapLine("alpha", "cpunk pgp latent hash ek");
    St().RString[1] = CapLine("beta", "cpunk pgp latent hash ek");
    St().PData[PD::PgpBackEnd] = "1";
    LoadKeyList();
  }

  // One "Encrypted: PGP" layer opened with the remailers' keys.
  std::string Peel(const std::string& layer) {
    const std::string head = "::\r\nEncrypted: PGP\r\n\r\n";
    const std::size_t at = layer.find(head);
    EXPECT_NE(at, std::string::npos) << layer.substr(0, 200);
    if (at == std::string::npos) return "";
    auto r = home.Gpg({"--decrypt"}, layer.substr(at + head.size()));
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    return r.out;
  }

  GnupgHome home;
};

TEST_F(ConfigMessageGpg, CreateNewAccountWithTwoBlocks) {
  NymWindowModel& w = Window();
  NymEditor& e = w.editor;
  e.ChkAccountClick(0, 1);
  e.chkNymComm = {1, 0, 1, 0, 0, 0, 0};
  e.book.NKData[NymOption::UpdateRegistry] = "True";
  e.book.NKData[NymOption::UpdateLog] = "True";
  Block(1, "Anon-To:", "me@real.example", {"alpha", "beta"},
        {"Anon-To: $next\r\nEncrypt-Key: pass-zero-Q7\r\n",
         "Anon-To: $next\r\nEncrypt-Key: pass-one-Q7\r\n", "Encrypt-Key: pass-two-Q7\r\n"});
  const std::string nonLatin = "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82";  // Привет
  std::string longValue;
  for (int i = 0; i < 20; ++i) longValue += "caf\xc3\xa9 x a_";
  const std::vector<std::pair<std::string, std::string>> headers = {{"Subject", "caf\xc3\xa9"},
                                                                    {"X-A", "a_b \xc3\xa9"},
                                                                    {"X-B", "a?=b \xc3\xa9"},
                                                                    {"X-Long", longValue},
                                                                    {"X-U", nonLatin}};
  std::string headerText;
  for (const auto& [name, value] : headers) headerText += name + ": " + value + "\r\n";
  Block(2, "Post-To:", "alt.test", {"alpha"}, {"Anon-To: $next\r\n", "X-Hop: one\r\n"}, headerText);
  ui.passphraseAnswers = {"account-pw", "account-pw"};
  ui.msgBoxAnswers = {mb::OK};
  Create();
  const std::string message = HandedMessage();
  std::string asked;
  for (const auto& a : ui.asked) asked += a.kind + " [" + a.text + "] [" + a.title + "]\n";
  ASSERT_FALSE(message.empty()) << asked << e.lblStat;
  EXPECT_EQ(e.lblStat, "2 L272");
  const std::string tag = e.book.BlockTags[1];
  ASSERT_EQ(tag.size(), 10u);
  EXPECT_TRUE(e.book.BlockTags[2].empty());

  // The head and the account key, which imports into a fresh home.
  const std::string head =
      "Config:\r\nFrom: me\r\nNym-Commands: create? +acksend -signsend +cryptrecv -fixedsize "
      "-fingerkey -nobcc "
      "-disable name=\"\"\r\nPublic-Key:\r\n-----BEGIN PGP PUBLIC KEY BLOCK-----";
  ASSERT_EQ(message.rfind(head, 0), 0u) << message.substr(0, 300);
  std::size_t at = 0;
  const std::string key = "-----BEGIN PGP PUBLIC KEY BLOCK-----" +
                          Between(message, "-----BEGIN PGP PUBLIC KEY BLOCK-----", "-----END", at) +
                          "-----END PGP PUBLIC KEY BLOCK-----\n";
  {
    GnupgHome fresh;
    auto r = fresh.Gpg({"--import"}, key);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(fresh.Gpg({"--list-keys", "me@nym.example.net"}).out.find("Me <me@nym.example.net>"),
              std::string::npos);
    home.Activate();
  }

  // Block 1: hop 0 plain for the nym server, then one layer per remailer.
  at = 0;
  std::string block1 = Between(message, "Reply-Block:\r\n", "ReplyBlockTag: ", at);
  EXPECT_EQ(message.substr(at, 27), "ReplyBlockTag: " + tag + "\r\n");
  ASSERT_EQ(block1.rfind("::\r\nAnon-To: alpha@ex.org\r\nEncrypt-Key: pass-zero-Q7\r\n\r\n", 0), 0u)
      << block1;
  const std::string alpha = Peel(block1);
  ASSERT_EQ(alpha.rfind("::\r\nAnon-To: beta@ex.org\r\nEncrypt-Key: pass-one-Q7\r\n", 0), 0u)
      << alpha;
  const std::string beta = Peel(alpha);
  ASSERT_EQ(beta.rfind("::\r\nAnon-To: me@real.example\r\nEncrypt-Key: pass-two-Q7\r\n", 0), 0u)
      << beta;

  // The registry record of block 1 carries the tag and the same passphrases.
  const std::string& record = St().Nyms[0][1];
  EXPECT_NE(record.find(tag), std::string::npos) << record;
  for (const char* p : {"pass-zero-Q7", "pass-one-Q7", "pass-two-Q7"})
    EXPECT_NE(record.find(std::string("\r\n") + p + "\r\n"), std::string::npos) << p;

  // Block 2: the encoded header words decode back to the values.
  std::string block2 = message.substr(message.find("Reply-Block:\r\n", at));
  ASSERT_EQ(block2.find("ReplyBlockTag"), std::string::npos);
  const std::string last = Peel(block2);
  ASSERT_EQ(last.rfind("::\r\nPost-To: alt.test\r\nX-Hop: one\r\n\r\n##\r\n", 0), 0u) << last;
  EXPECT_NE(last.find("Subject: =?ISO-8859-1?Q?caf=E9?=\r\n"), std::string::npos) << last;
  std::string script =
      "import sys, email.header as h\nfor line in "
      "sys.stdin.buffer.read().decode().split('\\r\\n'):\n"
      "  if ': ' in line and line.split(': ',1)[0].startswith(('Subject','X-')):\n"
      "    n, v = line.split(': ', 1)\n"
      "    sys.stdout.buffer.write((n + ': ' + str(h.make_header(h.decode_header(v))) + "
      "'\\n').encode())\n";
  const std::string hdrs = last.substr(last.find("##\r\n") + 4);
  auto py = RunProgram({"python3", "-c", script}, hdrs);
  ASSERT_EQ(py.exitStatus, 0) << py.err;
  std::string expected;
  for (const auto& [name, value] : headers) expected += name + ": " + value + "\n";
  EXPECT_EQ(py.out, expected) << hdrs;
  // No encoded word is longer than 75 characters.
  for (std::size_t word = hdrs.find("=?"); word != std::string::npos;
       word = hdrs.find("=?", word + 2)) {
    const std::size_t end = hdrs.find("?=", hdrs.find("?Q?", word) + 3);
    EXPECT_LE(end + 2 - word, 75u) << hdrs.substr(word, 80);
  }

  // No passphrase in the log or the saved book outside the hop directives.
  const std::string& log = e.book.log;
  EXPECT_NE(log.find("Public Key Added: Me <me@nym.example.net>\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Reply-Block:   [#1] [Tag: " + tag + "]\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Reply-Block:   [#2]\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Encrypt-Key: ***Passphrase***"), std::string::npos) << log;
  const std::string file = FileText(Path("alice.NBK"));
  EXPECT_NE(file.find(log), std::string::npos) << "saved a second time";
  for (const char* p : {"pass-zero-Q7", "pass-one-Q7", "pass-two-Q7", "account-pw"}) {
    EXPECT_EQ(log.find(p), std::string::npos) << p;
    std::size_t n = 0;
    for (std::size_t i = file.find(p); i != std::string::npos; i = file.find(p, i + 1)) ++n;
    EXPECT_LE(n, 1u) << p << ": in its hop's directives only";
  }
}

// A reply block none of whose hops takes the expiry limits is built, not queued: the question
// asks whether to use it, and Cancel keeps it out of the message.
TEST_F(ConfigMessageGpg, ABlockNoHopOfWhichTakesTheLimitsAsksBeforeItIsUsed) {
  NymWindowModel& w = Window();
  w.editor.cboMaxDate = "+30";
  w.editor.book.NKData[NymOption::ShowAdvanced] = "True";
  Block(1, "Anon-To:", "me@real.example", {"alpha"},
        {"Anon-To: $next\r\n", "Encrypt-Key: pass-one-Q7\r\n"});
  ui.msgBoxAnswers = {mb::Cancel};
  Create();
  std::string asked;
  for (const auto& a : ui.asked) asked += a.kind + " [" + a.text + "] [" + a.title + "]\n";
  ASSERT_FALSE(ui.asked.empty()) << w.editor.lblStat << HandedMessage();
  EXPECT_EQ(ui.asked.back().text, "L257 1:\rL958") << asked;
  EXPECT_EQ(ui.asked.back().title, "L148");
  EXPECT_EQ(HandedMessage(), "");
}

}  // namespace
}  // namespace zvl::test
