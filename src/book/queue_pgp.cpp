/*
 * Runs PGP over one row of the PartTable and hands back the path of the resulting file.
 * PgpPartStep gives the PGP code an input file it may write beside, then picks a route from the
 * row's keys: conventional encryption, public-key encryption with an optional signature, or a
 * signature alone. Binary results go on through EncodeFile, while armoured ones are used as they
 * are. The signing passphrase is kept in the run, so later signed parts reuse it. A PGP failure
 * still returns Go, so the caller must also check for empty content.
 */
#include "book/queue_pgp.h"

#include <filesystem>
#include <stdexcept>

#include "book/book_document.h"
#include "book/queue_parts.h"
#include "book/queue_stages.h"
#include "core/address_helpers.h"
#include "core/language.h"
#include "core/prompts.h"
#include "core/util.h"
#include "pgp/key_combo.h"
#include "pgp/pgp_encrypt.h"
#include "pgp/remailer_directory.h"

namespace zvl {

namespace {

// The key is the first word of the key text; what follows the first blank is dropped.
std::string KeyOf(const std::string& keyText) { return Trim(LeftOf(keyText, " ")); }

// The file the PGP work reads. An attachment is the user's own file, and the PGP back ends
// write their output beside their input, named after it, replacing a file of that name: so
// they get a private copy in the run's work folder, and the attachment's folder is only read
// (it may be one the user cannot write). The copy goes when the step is done.
class PgpInput {
 public:
  PgpInput(const QueueRun& run, int r) : path_(run.PartTable[r].Path) {
    if (r == 0) return;  // the text part is a work file of the run already
    copy_ = TempFileName(run.WorkFolder);
    if (copy_.empty()) throw std::runtime_error(Lang(LangId::UnableWriteMessageTextFile));
    CopyPrivate(path_, copy_);
    // From here path() names the copy; for row 0 it stays the row's own path and copy_ stays
    // empty, so the destructor removes nothing.
    path_ = copy_;
  }
  ~PgpInput() {
    std::error_code ec;
    if (!copy_.empty()) std::filesystem::remove(copy_, ec);
  }
  // A copied object would hold the same file name and remove the file while the other still needs
  // it.
  PgpInput(const PgpInput&) = delete;
  PgpInput& operator=(const PgpInput&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_, copy_;
};

void FetchSignPassphrase(QueueRun& run, const PartRow& row) {
  // Asks only while no passphrase is held, so an empty answer is asked for again at the next
  // signed part.
  if (run.SignPassphrase.empty()) run.SignPassphrase = GetKeyPassphrase(row.SignKey);
}

// Binary PGP output reaches the message base64-encoded; the output itself is then removed.
std::string EncodeBinaryOutput(QueueRun& run, const PartRow& row, const std::string& output) {
  // Returns before EncodeFile, which would replace the PGP error text in StageError with its own.
  if (output.empty()) return "";
  const std::string content =
      EncodeFile(output, TempFileName(run.WorkFolder), row.Method, run.StageError);
  std::error_code ec;
  // When the method needs no encoding, content is the output itself and must stay. Otherwise the
  // binary file goes, even if the encoding failed and content is "".
  if (content != output) std::filesystem::remove(output, ec);
  return content;
}

bool WantsReplayCopy(const QueueRun& run, const BookDocument& doc, int r,
                     const std::string& output) {
  const PartRow& row = run.PartTable[r];
  // Only a signed text part without attachments, sent to a "config@" address outside any nym, can
  // qualify; the directory lookup comes last.
  if (row.SignKey.empty() || output.empty() || doc.BKData[12] != "True" || r != 0 ||
      run.AttachmentCount != 0 || run.Destination.substr(0, 7) != "config@" || !run.Nym.empty())
    return false;
  std::string search = run.Destination;
  RemailerInfo info;
  // The blanks around the word make it match a whole capability, not part of a longer one.
  return FindRemailer(search, 2, info) && info.caps.find(" newnym ") != std::string::npos;
}

StageOutcome PublicKey(QueueRun& run, const BookDocument& doc, int r, const std::string& input,
                       std::string& content, bool& armour) {
  const PartRow& row = run.PartTable[r];
  // AttachmentStep gives encrypted attachments kOctetStream, so they are made as binary output and
  // base64-encoded here; the text part is always armoured.
  armour = r == 0 || row.Method != kOctetStream;
  if (!row.SignKey.empty()) FetchSignPassphrase(run, row);
  std::string signer = row.SignKey.empty() ? "" : KeyOf(row.SignKey);
  const std::string passphrase = row.SignKey.empty() ? "" : run.SignPassphrase;
  const std::string output = PgpEncryptFile(input, KeyOf(row.EncryptKey), 1, run.StageError, signer,
                                            passphrase, 0, armour ? 0 : -1);
  if (WantsReplayCopy(run, doc, r, output)) {
    const std::string replay = BookBase(doc) + "._@@";
    std::error_code ec;
    std::filesystem::copy_file(output, replay, std::filesystem::copy_options::overwrite_existing,
                               ec);
    if (ec) {
      std::filesystem::remove(output, ec);
      run.ErrorText = ec.message();
      return StageOutcome::Error;
    }
    run.ReplayFiles.assign(1, replay);
  }
  content = armour ? output : EncodeBinaryOutput(run, row, output);
  return StageOutcome::Go;
}

StageOutcome Conventional(QueueRun& run, const PartRow& row, const std::string& input,
                          std::string& content, bool& armour) {
  // The prompt shows row.Path, the name the user knows, because input is a temporary copy for an
  // attachment.
  const std::string directions =
      (UsesPgpProgram() ? Lang(LangId::EnterPassphraseConventionalEncryption) + ".  " +
                              Lang(LangId::LeaveBoxEmptyTypePassphrase)
                        : Lang(LangId::EnterPassphraseConventionalEncryption) + ":") +
      "\r\n\r\n" + row.Path;
  std::string passphrase = AskPassphrase(directions);
  // With this back end an empty passphrase is an error. The directions for a PGP program instead
  // tell the user that the box may be left empty.
  if (passphrase.empty() && SafeVal(St().PData[PD::PgpBackEnd]) == 1) {
    run.ErrorText = Lang(LangId::NoPassphraseGivenConventionalEncryption);
    return StageOutcome::Error;
  }
  std::string noSigner;
  content = PgpEncryptFile(input, passphrase, 0, run.StageError, noSigner, "", 0, 0);
  // The passphrase serves this one part and is wiped as soon as PGP has used it.
  OverwriteSecret(passphrase);
  armour = true;
  return StageOutcome::Go;
}

StageOutcome SignatureOnly(QueueRun& run, int r, const std::string& input, std::string& content,
                           bool& armour) {
  const PartRow& row = run.PartTable[r];
  FetchSignPassphrase(run, row);
  const bool binary = HasBinaryContent(row.Path);
  // Content without binary bytes is clear-signed and armoured, and so is binary content sent as
  // "MIME 8bit". Other binary content is not clear-signed: as the text part it is still armoured,
  // as an attachment it becomes binary output for EncodeFile.
  armour = !binary || row.Method == "MIME 8bit" || r == 0;
  const bool clearSign = !binary || row.Method == "MIME 8bit";
  std::string signer = KeyOf(row.SignKey);
  const std::string output = PgpEncryptFile(input, "", 1, run.StageError, signer,
                                            run.SignPassphrase, clearSign ? 1 : 0, armour ? 0 : -1);
  content = armour ? output : EncodeBinaryOutput(run, row, output);
  return StageOutcome::Go;
}

}  // namespace

StageOutcome PgpPartStep(QueueRun& run, const BookDocument& doc, int r, std::string& content,
                         bool& armour) {
  const PartRow& row = run.PartTable[r];
  content.clear();
  armour = false;
  // Lives until the chosen route has returned, so the copy exists for as long as PGP reads it.
  const PgpInput input(run, r);
  // Must be tested before the next line, because the mark is a non-empty EncryptKey too and would
  // be taken for a key.
  if (row.EncryptKey == kConventionalMark)
    return Conventional(run, row, input.path(), content, armour);
  if (!row.EncryptKey.empty()) return PublicKey(run, doc, r, input.path(), content, armour);
  return SignatureOnly(run, r, input.path(), content, armour);
}

}  // namespace zvl
