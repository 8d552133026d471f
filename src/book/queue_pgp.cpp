#include "book/queue_pgp.h"

#include <filesystem>

#include "book/book_document.h"
#include "book/queue_parts.h"
#include "core/address_helpers.h"
#include "core/language.h"
#include "core/prompts.h"
#include "core/util.h"
#include "pgp/key_combo.h"
#include "pgp/pgp_encrypt.h"
#include "pgp/remailer_directory.h"

namespace zvl {

namespace {

std::string KeyOf(const std::string& keyText) { return Trim(LeftOf(keyText, " ")); }

void FetchSignPassphrase(QueueRun& run, const PartRow& row) {
  if (run.SignPassphrase.empty()) run.SignPassphrase = GetKeyPassphrase(row.SignKey);
}

// Binary PGP output reaches the message base64-encoded; the output itself is then removed.
std::string EncodeBinaryOutput(QueueRun& run, const PartRow& row, const std::string& output) {
  if (output.empty()) return "";
  const std::string content =
      EncodeFile(output, TempFileName(run.WorkFolder), row.Method, run.StageError);
  std::error_code ec;
  if (content != output) std::filesystem::remove(output, ec);
  return content;
}

bool WantsReplayCopy(const QueueRun& run, const BookDocument& doc, int r,
                     const std::string& output) {
  const PartRow& row = run.PartTable[r];
  if (row.SignKey.empty() || output.empty() || doc.BKData[12] != "True" || r != 0 ||
      run.AttachmentCount != 0 || run.Destination.substr(0, 7) != "config@" || !run.Nym.empty())
    return false;
  std::string search = run.Destination;
  RemailerInfo info;
  return FindRemailer(search, 2, info) && info.caps.find(" newnym ") != std::string::npos;
}

StageOutcome PublicKey(QueueRun& run, const BookDocument& doc, int r, std::string& content,
                       bool& armour) {
  const PartRow& row = run.PartTable[r];
  armour = r == 0 || row.Method != kOctetStream;
  if (!row.SignKey.empty()) FetchSignPassphrase(run, row);
  std::string signer = row.SignKey.empty() ? "" : KeyOf(row.SignKey);
  const std::string passphrase = row.SignKey.empty() ? "" : run.SignPassphrase;
  const std::string output = PgpEncryptFile(row.Path, KeyOf(row.EncryptKey), 1, run.StageError,
                                            signer, passphrase, 0, armour ? 0 : -1);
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

StageOutcome Conventional(QueueRun& run, const PartRow& row, std::string& content, bool& armour) {
  const std::string directions =
      (UsesPgpProgram() ? Lang(LangId::EnterPassphraseConventionalEncryption) + ".  " +
                              Lang(LangId::LeaveBoxEmptyTypePassphrase)
                        : Lang(LangId::EnterPassphraseConventionalEncryption) + ":") +
      "\r\n\r\n" + row.Path;
  std::string passphrase = AskPassphrase(directions);
  if (passphrase.empty() && SafeVal(St().PData[PD::PgpBackEnd]) == 1) {
    run.ErrorText = Lang(LangId::NoPassphraseGivenConventionalEncryption);
    return StageOutcome::Error;
  }
  std::string noSigner;
  content = PgpEncryptFile(row.Path, passphrase, 0, run.StageError, noSigner, "", 0, 0);
  OverwriteSecret(passphrase);
  armour = true;
  return StageOutcome::Go;
}

StageOutcome SignatureOnly(QueueRun& run, int r, std::string& content, bool& armour) {
  const PartRow& row = run.PartTable[r];
  FetchSignPassphrase(run, row);
  const bool binary = HasBinaryContent(row.Path);
  armour = !binary || row.Method == "MIME 8bit" || r == 0;
  const bool clearSign = !binary || row.Method == "MIME 8bit";
  std::string signer = KeyOf(row.SignKey);
  const std::string output = PgpEncryptFile(row.Path, "", 1, run.StageError, signer,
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
  if (row.EncryptKey == kConventionalMark) return Conventional(run, row, content, armour);
  if (!row.EncryptKey.empty()) return PublicKey(run, doc, r, content, armour);
  return SignatureOnly(run, r, content, armour);
}

}  // namespace zvl
