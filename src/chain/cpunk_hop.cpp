/*
 * Builds one Cypherpunk layer as a temporary file. The input is read whole, wrapped in memory with
 * its directives, headers, padding and cut mark, and written out; when encryption is asked for,
 * that file goes through PGP and the result is copied behind a short request header into another
 * temporary file. Intermediate files are removed on the way, on success and on failure, so the
 * caller is left to look after the paths it gets back.
 */
#include "chain/cpunk_hop.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "chain/padding.h"
#include "chain/text_helpers.h"
#include "core/language.h"
#include "core/state.h"
#include "core/text_basics.h"
#include "core/util_file.h"
#include "core/util_text.h"
#include "pgp/pgp_decrypt.h"
#include "pgp/pgp_encrypt.h"

namespace zvl {

namespace fs = std::filesystem;

namespace {

bool ReadWhole(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  // An empty file counts as read: the insertion then fails on `ss`, not on `in`.
  ss << in.rdbuf();
  bytes = ss.str();
  return !in.bad();
}

// Every line of the message ended by CR LF; a line ends at CR LF or at a bare CR, a bare LF
// stays inside its line.
std::string MessageLines(const std::string& message) {
  std::string out;
  out.reserve(message.size() + 64);
  std::size_t i = 0;
  while (i < message.size()) {
    const std::size_t cr = message.find('\r', i);
    // The remainder without a CR gets its own ending, so "a\rb" becomes "a\r\nb\r\n", while a text
    // already ending in CR LF gains no extra empty line.
    if (cr == std::string::npos) {
      out.append(message, i, std::string::npos).append(kCrLf);
      break;
    }
    out.append(message, i, cr - i).append(kCrLf);
    i = cr + 1;
    if (i < message.size() && message[i] == '\n') ++i;
  }
  return out;
}

bool WantsCutMark(const std::string& directives, bool cutMarks) {
  return cutMarks && (chaintext::ContainsNoCase(directives, "encryptkey:") ||
                      chaintext::ContainsNoCase(directives, "encrypt-key:"));
}

void RemoveHopFile(const std::string& path) {
  std::error_code ec;
  if (!path.empty()) fs::remove(path, ec);
}

bool WriteAll(const std::string& path, const std::string& bytes, std::string& reason) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing before the test flushes the buffer, so a full disk shows up here and not after success
  // was reported.
  if (out) out.close();
  if (out.good()) return true;
  reason = std::strerror(errno != 0 ? errno : EIO);
  return false;
}

}  // namespace

std::string RemailerRecipient(const std::string& remailer) {
  std::string address = Trim(remailer);
  // Brackets are taken off before the test below, which refuses them inside an address.
  if (address.size() > 2 && address.front() == '<' && address.back() == '>')
    address = address.substr(1, address.size() - 2);
  if (address.empty() || address[0] == '-') return {};
  for (unsigned char c : address)
    if (c <= ' ' || c == 0x7f || c == '<' || c == '>' || c == '"' || c == '\'') return {};
  return "<" + address + ">";
}

std::string HopFileText(const std::string& message, const std::string& directives,
                        const std::string& extraHeaders, const std::string& paddingText,
                        bool cutMarks) {
  // Directive lines as the hop check writes them end in CR LF, so the one added here forms the
  // empty line that closes the block.
  std::string layer = std::string("::") + kCrLf + directives + kCrLf;
  if (!extraHeaders.empty()) layer += std::string("##") + kCrLf + extraHeaders + kCrLf;
  layer += MessageLines(message);
  if (SafeVal(paddingText) != 0) layer += PaddingBlock(PaddingBytes(paddingText));
  if (WantsCutMark(directives, cutMarks)) layer += std::string(kCrLf) + "**" + kCrLf + kCrLf;
  return layer;
}

std::string EncryptHopForRemailer(const std::string& layerFile, const std::string& remailer,
                                  std::string& folder, std::string* reason) {
  if (folder.empty()) folder = St().PData[PD::WorkFolder];
  const std::string recipient = RemailerRecipient(remailer);
  if (recipient.empty()) return {};
  std::string err, signer;
  const std::string pgpOut = PgpEncryptFile(layerFile, recipient, 1, err, signer, "", 0, 0);
  if (pgpOut.empty()) {
    if (reason) *reason = err;
    return {};
  }
  const std::string wrapped = TempFileName(folder);
  bool ended = false;
  if (!wrapped.empty()) {
    std::ifstream in(pgpOut, std::ios::binary);
    std::ofstream out(wrapped, std::ios::binary | std::ios::trunc);
    out << "::" << kCrLf << "Encrypted: PGP" << kCrLf << kCrLf;
    ended = in && out && CopyArmorRewriteVersion(out, in, true);
    out.close();
    ended = ended && out.good();
  }
  RemoveHopFile(pgpOut);
  if (ended) return wrapped;
  RemoveHopFile(wrapped);
  return {};
}

std::string BuildCpunkHop(const std::string& inputFile, const std::string& remailer,
                          const std::string& directives, const std::string& extraHeaders,
                          int encrypt, const std::string& paddingText, std::string& errorText,
                          std::string& folder, std::string& keepPlain, int cutMarks) {
  std::error_code ec;
  if (directives.empty() || remailer.empty() || !fs::is_regular_file(inputFile, ec)) return {};
  // A non-empty `keepPlain` is the request to keep the layer. It is cleared at once, so that a
  // later failure does not hand the caller's own text back as a path.
  const bool keepWanted = !keepPlain.empty();
  keepPlain.clear();
  std::string message, reason;
  const std::string layer = TempFileName(folder);
  // Cleared so that the reason shown below cannot come from an older failure.
  errno = 0;
  if (layer.empty() || !ReadWhole(inputFile, message) ||
      !WriteAll(layer, HopFileText(message, directives, extraHeaders, paddingText, cutMarks != 0),
                reason)) {
    if (reason.empty()) reason = std::strerror(errno != 0 ? errno : EIO);
    RemoveHopFile(layer);
    errorText = Lang(LangId::UnableWriteRemailerLayerFile) + kCrLf + reason;
    return {};
  }
  if (encrypt == 0) {
    // Both results name the same file here, so there is one file to delete, not two.
    keepPlain = layer;
    return layer;
  }
  std::string pgpReason;
  const std::string encrypted = EncryptHopForRemailer(layer, remailer, folder, &pgpReason);
  // The plain layer holds the message before encryption, so it goes as soon as PGP is done with it
  // unless the caller asked for it; after a failure it goes in either case.
  if (encrypted.empty() || !keepWanted) RemoveHopFile(layer);
  if (encrypted.empty()) {
    // What the PGP layer said (a refused key: "Unusable public key") is the user's only clue.
    errorText = Lang(LangId::UnableEncryptMessageRemailer) + ": " + remailer;
    if (!Trim(pgpReason).empty()) errorText += kCrLf + pgpReason;
    return {};
  }
  if (keepWanted) keepPlain = layer;
  return encrypted;
}

}  // namespace zvl
