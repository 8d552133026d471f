// The PGP step of a queueing run against a throwaway GnuPG home; every result is checked by
// gpg itself.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "book/book_document.h"
#include "book/queue_parts.h"
#include "book/queue_run.h"
#include "core/startup.h"
#include "pgp/key_list.h"
#include "pgp/pgp_ops_fixture.h"
#include "support/system_python.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;

// Fixture in which doc is what gets queued and run is the state one queueing run fills in. A test
// sets up doc, queues passphrase answers in fx.ui, calls Build, then takes the message apart with
// Parts and hands the pieces to gpg through Verify.
class QueuePgp : public test::PgpOpsTest {
 protected:
  QueuePgp() {
    // With the texts set to their own numbers, a test can tell which message was given: ErrorText
    // "L163" is language text 163.
    for (int n = 140; n <= 600; ++n) St().LangText[n] = "L" + std::to_string(n);
    St().BookPaths[0] = (fx.dir / "book.BK").string();
    St().RString[0] = R"($remailer{"nymsrv"} = "<config@nym.example> cpunk newnym";)";
    doc.slot = 0;
    St().BinaryChars = MakeBinaryChars();
    run.WorkFolder = work.string();
    UseBackEnd(test::PgpBackEnd::Library);
  }

  std::string Alice() const {
    return test::GnupgHome::KeyIdOf(keys.alice) + "   \"Alice <alice@z.org>\"";
  }
  std::string Remailer() const { return test::GnupgHome::KeyIdOf(keys.remailer) + " Remailer"; }

  // The list ends with a row that is not an attachment, so the new row goes in before it and the
  // list must never be empty here. The row text is the path, three spaces, then "Encode: " and the
  // choice.
  void Attach(const std::string& name, const std::string& bytes, const std::string& choice) {
    const auto p = fx.dir.Write(name, bytes);
    doc.lstAttach.insert(doc.lstAttach.end() - 1, p.string() + "   Encode: " + choice);
  }

  StageOutcome Build() { return BuildMessageFile(run, doc); }
  std::string Message() const { return ReadFile(run.MessageFile); }

  // The decoded payload of every leaf part of the mail, by Python's email package.
  std::vector<std::string> Parts() {
    // The message file holds only the body, so the MIME headers and the blank line that ends them
    // are put in front to make a mail the parser accepts.
    const auto mail =
        fx.dir.Write("mail.eml", "MIME-Version: 1.0\r\n" + run.MimeHeader + "\r\n" + Message());
    fx.dir.Write("split.py",
                 "import sys,email\n"
                 "m=email.message_from_bytes(open(sys.argv[1],'rb').read())\n"
                 "i=0\n"
                 "for p in m.walk():\n"
                 "  if p.is_multipart(): continue\n"
                 "  open(sys.argv[2]+str(i),'wb').write(p.get_payload(decode=True)); i+=1\n");
    const std::string cmd = std::string(test::kSystemPython) + " '" +
                            (fx.dir / "split.py").string() + "' '" + mail.string() + "' '" +
                            (fx.dir / "part").string() + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    std::vector<std::string> parts;
    // Reads part0, part1 and so on up to the first missing number. Files left by an earlier call
    // would be counted too, so a test that calls this twice removes them in between.
    for (int i = 0; fs::exists(fx.dir / ("part" + std::to_string(i))); ++i)
      parts.push_back(fx.dir.Read("part" + std::to_string(i)));
    return parts;
  }

  // Adds one for each recorded question whose kind is AskPassphrase; the comparison counts as 0 or
  // 1.
  int PassphraseQuestions() const {
    int n = 0;
    for (const auto& a : fx.ui.asked) n += a.kind == "AskPassphrase";
    return n;
  }

  // Runs gpg --decrypt, which also handles signed data: the content comes back in out and the
  // signature's verdict, such as GOODSIG, in status. The home of test::Keys() is made active again
  // before returning, so a check made with the remote home does not affect the next step.
  static test::GpgRun Verify(const test::GnupgHome& home, const std::string& data) {
    auto r = home.Gpg({"--decrypt"}, data, true);
    test::Keys().home->Activate();
    return r;
  }

  BookDocument doc;
  QueueRun run;
};

// Four signatures are needed, for the text and three attachments, but one passphrase answer is
// queued: the run has to keep the first answer and use it again.
TEST_F(QueuePgp, SignedTextAndAttachmentsAskOnePassphrase) {
  doc.rtbMessage = "caf\xC3\xA9\r\n";  // 8-bit text: an armoured signature, not a clear one
  // Entry 0 names the key to encrypt to and entry 1 the key to sign with. The chkEncrypt entries
  // in the same order extend that to the attachments.
  doc.cboEncrypt = {"", Alice()};
  doc.chkEncrypt = {0, 1};
  Attach("plain.txt", "plain text\r\n", "Text Auto");            // clear-signed
  Attach("latin.txt", "caf\xE9\r\n", "Text Auto");               // MIME 8bit: clear-signed
  // The length 3 is given because the bytes contain a NUL, at which a plain literal would be cut
  // to one byte.
  Attach("data.bin", std::string("\xE9\x00\x01", 3), "Base64");  // binary signature in base64
  fx.ui.passphraseAnswers = {test::PgpKeys::kAlicePass};
  ASSERT_EQ(Build(), StageOutcome::Go) << run.ErrorText;
  EXPECT_EQ(PassphraseQuestions(), 1);
  // After the run the kept passphrase is overwritten with as many '@' characters as it had, so the
  // length stays but the words are gone.
  EXPECT_EQ(run.SignPassphrase, std::string(std::strlen(test::PgpKeys::kAlicePass), '@'));
  const auto parts = Parts();
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[0].substr(0, 27), "-----BEGIN PGP MESSAGE-----");
  EXPECT_EQ(parts[1].substr(0, 34), "-----BEGIN PGP SIGNED MESSAGE-----");
  EXPECT_EQ(parts[2].substr(0, 34), "-----BEGIN PGP SIGNED MESSAGE-----");
  // Once the base64 is decoded the signature is raw binary, so no armour header may appear in it.
  EXPECT_EQ(parts[3].find("-----BEGIN"), std::string::npos);
  EXPECT_NE(Message().find("name=\"Attach1.pgp\""), std::string::npos);
  for (const auto& part : parts) {
    const auto r = Verify(*keys.home, part);
    EXPECT_NE(r.status.find("GOODSIG"), std::string::npos) << part.substr(0, 60) << r.err;
  }
  // The two UTF-8 bytes C3 A9 of the message come back as the single byte E9: the text is
  // converted to a one-byte character set before it is signed.
  EXPECT_EQ(Verify(*keys.home, parts[0]).out, "caf\xE9\r\n");
  EXPECT_EQ(Verify(*keys.home, parts[3]).out, std::string("\xE9\x00\x01", 3));
}

// The parameter chooses the back end, true for the gpg program and false for the library; each
// test applies it first, replacing the fixture's default.
class QueuePgpBackEnds : public QueuePgp, public testing::WithParamInterface<bool> {};

TEST_P(QueuePgpBackEnds, EncryptedAttachmentIsABase64Part) {
  UseBackEnd(GetParam() ? test::PgpBackEnd::Program : test::PgpBackEnd::Library);
  doc.rtbMessage = "Hello\r\n";
  doc.cboEncrypt = {Remailer(), ""};
  doc.chkEncrypt = {1, 0};
  // UUEncode is asked for, yet the part must come out as base64, since encryption replaces the
  // chosen encoding with that of its binary output.
  Attach("notes.txt", "secret notes\r\n", "UUEncode");
  ASSERT_EQ(Build(), StageOutcome::Go) << run.ErrorText;
  EXPECT_NE(Message().find("Content-Type: application/octet-stream; name=\"Attach1.pgp\"\r\n"
                           "Content-Transfer-Encoding: base64\r\n"
                           "Content-Disposition: attachment; filename=\"Attach1.pgp\"\r\n"),
            std::string::npos);
  const auto parts = Parts();
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].substr(0, 27), "-----BEGIN PGP MESSAGE-----");
  // The remote home can decrypt what was encrypted to the remailer's key, so it plays the receiver
  // here.
  EXPECT_EQ(Verify(*keys.remote, parts[0]).out, "Hello\r\n");
  EXPECT_EQ(Verify(*keys.remote, parts[1]).out, "secret notes\r\n");
  EXPECT_EQ(run.EncryptedAttachmentCount, 1);
}

// Records whether anything in a folder is made, written, renamed or removed while it lives.
class FolderWatch {
 public:
  // The descriptor is non-blocking so that Changed returns at once when nothing happened, and
  // close-on-exec so that a started gpg does not inherit it. Opening and reading are left out of
  // the mask, because the run is allowed to do both.
  explicit FolderWatch(const fs::path& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    ::inotify_add_watch(fd_, folder.c_str(),
                        IN_CREATE | IN_MODIFY | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                            IN_ATTRIB | IN_CLOSE_WRITE);
  }
  ~FolderWatch() { ::close(fd_); }
  // With no event waiting, read returns -1 and the answer is false. Reading takes the events out
  // of the queue, so a second call reports only what came since the first.
  bool Changed() const {
    char buf[4096];
    return ::read(fd_, buf, sizeof buf) > 0;
  }

 private:
  int fd_;
};

// The PGP work reads a copy of each attachment: the user's folder is only read, and the files
// beside an attachment that bear the PGP output's name stay as they were.
TEST_P(QueuePgpBackEnds, AnAttachmentsFolderIsOnlyRead) {
  UseBackEnd(GetParam() ? test::PgpBackEnd::Program : test::PgpBackEnd::Library);
  fs::create_directories(fx.dir / "mine");
  std::vector<std::string> names;
  // Makes eight files, a.pgp, a.asc and so on to d.asc, at the names PGP output would get beside
  // the attachments. Each holds its own name, so an overwritten or swapped file shows.
  for (const char* stem : {"a", "b", "c", "d"})
    for (const char* ext : {".pgp", ".asc"}) {
      names.push_back(std::string("mine/") + stem + ext);
      fx.dir.Write(names.back(), "the user's own " + names.back());
    }
  auto attach = [&](const std::string& name, const std::string& bytes, const std::string& choice) {
    Attach("mine/" + name, bytes, choice);
  };
  // Together the two runs cover both output kinds, binary and armoured, for encrypting and for
  // signing. The keys are the recipient first, then the signer, with an empty string for none.
  struct Run {
    const char* name;
    std::vector<std::string> keys, passphrases;
    std::function<void()> attachments;
  } runs[] = {
      {"encrypted and conventional",
       {Remailer(), ""},
       {"open sesame"},
       [&] {
         attach("a.txt", "secret a\r\n", "UUEncode");  // binary output: a.pgp
         attach("b.txt", "secret b\r\n", "PGP Conv");  // armour: b.asc
       }},
      {"signed",
       {"", Alice()},
       {test::PgpKeys::kAlicePass},
       [&] {
         attach("c.txt", "signed c\r\n", "Text Auto");           // clear-signed: c.asc
         attach("d", std::string("\xE9\x00\x01", 3), "Base64");  // binary: d.pgp
       }},
  };
  for (auto& r : runs) {
    SCOPED_TRACE(r.name);
    doc = BookDocument();
    doc.slot = 0;
    doc.rtbMessage = "Hello\r\n";
    doc.cboEncrypt = {r.keys[0], r.keys[1]};
    doc.chkEncrypt = {r.keys[0].empty() ? 0 : 1, r.keys[1].empty() ? 0 : 1};
    r.attachments();
    // Build and Parts work on this member, so it is ended and constructed again in the same place
    // to give each round an empty run. The work folder has to be set again afterwards.
    run.~QueueRun();
    new (&run) QueueRun();
    run.WorkFolder = work.string();
    fx.ui.passphraseAnswers.assign(r.passphrases.begin(), r.passphrases.end());
    // The watch starts after the attachments have been written; otherwise the test's own writes
    // would count as changes.
    FolderWatch watch(fx.dir / "mine");
    ASSERT_EQ(Build(), StageOutcome::Go) << run.ErrorText;
    EXPECT_FALSE(watch.Changed());
    for (const auto& n : names) EXPECT_EQ(fx.dir.Read(n), "the user's own " + n);
    EXPECT_EQ(Parts().size(), 3u);
    // Without this, the next round's Parts could count this round's files and hide a missing part.
    for (int i = 0; i < 3; ++i) fs::remove(fx.dir / ("part" + std::to_string(i)));
    fs::remove(run.MessageFile);
    fs::remove(run.PartTable[0].Path);  // the text part's file: the run's end removes it
  }
  // Once the test has removed the message and the text part, the work folder must be empty. Any
  // copy of an attachment or PGP output still there fails the test by name.
  for (const auto& e : fs::directory_iterator(work)) ADD_FAILURE() << "left: " << e.path();
}

INSTANTIATE_TEST_SUITE_P(BackEnd, QueuePgpBackEnds, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "PgpProgram" : "Library"; });

TEST_F(QueuePgp, EncryptedTextAfterALeadIn) {
  doc.rtbMessage = "::\r\nAnon-To: a@b.example\r\n\r\nbody\r\n";
  doc.cboEncrypt = {Remailer(), ""};
  ASSERT_EQ(Build(), StageOutcome::Go) << run.ErrorText;
  const std::string msg = Message();
  ASSERT_EQ(msg.substr(0, 51), "::\r\nEncrypted: PGP\r\n\r\n-----BEGIN PGP MESSAGE-----\r\n");
  // The lines "::", "Encrypted: PGP" and the blank one take 4 + 16 + 2 = 22 characters, so the
  // armour starts at 22. Decrypting it gives the whole text back, its own "::" block included.
  EXPECT_EQ(Verify(*keys.remote, msg.substr(22)).out, doc.rtbMessage);
}

TEST_F(QueuePgp, ConventionalText) {
  doc.rtbMessage = "hush\r\n";
  doc.cboEncrypt = {"-c   [ Conventional Encryption ]", ""};
  // An empty passphrase must stop the run with an error and leave no message file behind.
  fx.ui.passphraseAnswers = {""};
  EXPECT_EQ(Build(), StageOutcome::Error);
  EXPECT_EQ(run.ErrorText, "L163");
  EXPECT_FALSE(fs::exists(run.MessageFile));

  QueueRun second;
  second.WorkFolder = work.string();
  fx.ui.passphraseAnswers = {"open sesame"};
  ASSERT_EQ(BuildMessageFile(second, doc), StageOutcome::Go) << second.ErrorText;
  // The question shows, after a blank line, the path of the file that the passphrase is for.
  EXPECT_NE(fx.ui.asked.back().text.find("\r\n\r\n" + second.PartTable[0].Path), std::string::npos);
  // Loopback mode lets gpg take the passphrase from the command line instead of opening a prompt.
  auto r =
      keys.home->Gpg({"--pinentry-mode", "loopback", "--passphrase", "open sesame", "--decrypt"},
                     ReadFile(second.MessageFile));
  EXPECT_EQ(r.out, "hush\r\n");
}

// The first row meets every condition for a replay copy, and each later row changes just one of
// them, so a wrong result points at the condition at fault.
TEST_F(QueuePgp, ReplayCopyOfAConfigurationMessage) {
  struct Case {
    const char* name;
    std::string saveReplay, nym, caps;
    bool attachment, copy;
  } cases[] = {
      {"the case itself", "True", "", "cpunk newnym", false, true},
      {"save replay off", "", "", "cpunk newnym", false, false},
      {"with an attachment", "True", "", "cpunk newnym", true, false},
      {"with a nym", "True", "me@nym.example", "cpunk newnym", false, false},
      {"server without newnym", "True", "", "cpunk", false, false},
  };
  for (const auto& c : cases) {
    // Removes the copy left by an earlier row, so that its existence below speaks for this row
    // alone.
    fs::remove(fx.dir / "book._@@");
    St().RString[0] = "$remailer{\"nymsrv\"} = \"<config@nym.example> " + c.caps + "\";";
    doc.BKData[12] = c.saveReplay;
    // Back to the end row alone, since the same doc serves all rows and one of them adds an
    // attachment.
    doc.lstAttach = {""};
    if (c.attachment) Attach("a.txt", "x", "Text Auto");
    doc.rtbMessage = "config\r\n";
    doc.cboEncrypt = {Remailer(), Alice()};
    doc.chkEncrypt = {0, 0};
    QueueRun r;
    r.WorkFolder = work.string();
    r.Destination = "config@nym.example";
    r.Nym = c.nym;
    fx.ui.passphraseAnswers = {test::PgpKeys::kAlicePass};
    ASSERT_EQ(BuildMessageFile(r, doc), StageOutcome::Go) << c.name << ": " << r.ErrorText;
    EXPECT_EQ(fs::exists(fx.dir / "book._@@"), c.copy) << c.name;
    if (c.copy) {
      EXPECT_EQ(r.ReplayFiles, std::vector<std::string>{(fx.dir / "book._@@").string()});
      // The copy sits beside book.BK as book._@@ and is encrypted like the message, so it takes
      // the remote home to read it.
      EXPECT_NE(Verify(*keys.remote, ReadFile(fx.dir / "book._@@")).out.find("config"),
                std::string::npos);
    }
  }
}

}  // namespace
}  // namespace zvl
