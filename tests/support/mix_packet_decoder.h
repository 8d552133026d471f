/*
 * PeelPacket drives the reading. ReadPacketFile checks the mail framing and the packet digest,
 * then OpenSection unlocks the front header section at each hop, and each relay layer decrypts
 * what lies behind it and moves the sections up by one. A layer of type 1 or 2 ends the walk and
 * yields the body bytes, which ReadPayload splits once a caller has the whole payload. The first
 * failed check stops the walk with a text in error, and the fields filled until then keep their
 * values. MakeMixTestKey and MixKeyBlock supply matching keys and their key ring text.
 */
#pragma once
// An independent reader of Mixmaster version 2 packet files, written from the packet format on
// OpenSSL's libcrypto (the client under test uses libgcrypt), so that a misuse of one library
// cannot hide in both. It plays every remailer of a chain in turn: opens its header section,
// checks the digest, removes its layer from the later sections and the body, and follows the
// next address to the exit, where it reads the body.
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zvl::test {

struct MixTestKey {
  std::string name, address;
  // Holds the private key too. Copies of the struct share it, and the last one frees it.
  std::shared_ptr<EVP_PKEY> pkey;
  std::string modulus, exponent;  // big-endian, 128 bytes each
  std::string id;                 // MD5 of modulus and exponent, 16 bytes
};

// Gives the 16 raw bytes, not hex text; ids and digests are compared in this form.
inline std::string OsslMd5(const std::string& bytes) {
  unsigned char out[16];
  unsigned int n = 0;
  EVP_Digest(bytes.data(), bytes.size(), out, &n, EVP_md5(), nullptr);
  return std::string(reinterpret_cast<char*>(out), n);
}

inline std::string OsslHex(const std::string& bytes) {
  static const char d[] = "0123456789abcdef";
  std::string out;
  // The unsigned type keeps both indexes within 0 to 15 for bytes above 127 too: 0xA7 gives "a7".
  for (unsigned char c : bytes) out += std::string{d[c >> 4], d[c & 15]};
  return out;
}

inline std::string OsslBase64(const std::string& bytes) {
  // Four characters for each started group of three bytes, plus one for the zero byte
  // EVP_EncodeBlock appends. A 16-byte digest needs 25 and is cut back to 24.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()),
                          static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

inline bool OsslUnbase64(const std::string& text, std::string& out) {
  if (text.size() % 4 != 0) return false;
  out.assign(text.size() / 4 * 3 + 1, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(text.data()),
                          static_cast<int>(text.size()));
  if (n < 0) return false;
  // EVP_DecodeBlock counts padding as decoded bytes. The 24 characters of a 16-byte digest end in
  // "==" and decode to 18, so 2 are taken off.
  std::size_t pad = 0;
  for (std::size_t i = text.size(); i > 0 && text[i - 1] == '='; --i) ++pad;
  out.resize(static_cast<std::size_t>(n) - pad);
  return true;
}

inline MixTestKey MakeMixTestKey(const std::string& name) {
  MixTestKey k;
  k.name = name;
  k.address = name + "@remailer.test";
  k.pkey.reset(EVP_RSA_gen(1024), EVP_PKEY_free);
  // Null pointers make OpenSSL allocate the numbers, which is why they are freed below.
  BIGNUM *n = nullptr, *e = nullptr;
  EVP_PKEY_get_bn_param(k.pkey.get(), OSSL_PKEY_PARAM_RSA_N, &n);
  EVP_PKEY_get_bn_param(k.pkey.get(), OSSL_PKEY_PARAM_RSA_E, &e);
  k.modulus.assign(128, '\0');
  k.exponent.assign(128, '\0');
  // Pads with zero bytes on the left, so both numbers fill exactly 128 bytes. The id is an MD5
  // over these padded forms, and a shorter form would change it.
  BN_bn2binpad(n, reinterpret_cast<unsigned char*>(k.modulus.data()), 128);
  BN_bn2binpad(e, reinterpret_cast<unsigned char*>(k.exponent.data()), 128);
  BN_free(n);
  BN_free(e);
  k.id = OsslMd5(k.modulus + k.exponent);
  return k;
}

// The key ring block of a key: its id, "258" and Base64 of bit length, modulus and exponent.
inline std::string MixKeyBlock(const MixTestKey& k, const std::string& idText) {
  // The bit length 1024 with its low byte first. The explicit size 2 is needed because the first
  // byte is zero. With two numbers of 128 bytes this makes the 258 written in the block.
  std::string bytes = std::string("\x00\x04", 2) + k.modulus + k.exponent;
  std::string b64 = OsslBase64(bytes), out = "-----Begin Mix Key-----\n" + idText + "\n258\n";
  // 258 bytes become 344 Base64 characters: eight lines of 40 and one of 24.
  for (std::size_t i = 0; i < b64.size(); i += 40) out += b64.substr(i, 40) + "\n";
  return out + "-----End Mix Key-----\n";
}

inline bool OsslRsaDecrypt(const MixTestKey& k, const std::string& in, std::string& out) {
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
      EVP_PKEY_CTX_new(k.pkey.get(), nullptr), EVP_PKEY_CTX_free);
  if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) <= 0 ||
      EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0)
    return false;
  // Goes in as the room in the buffer and comes back as the length of the plaintext. A 1024-bit
  // key never needs more than 128 bytes.
  std::size_t n = 256;
  out.assign(n, '\0');
  if (EVP_PKEY_decrypt(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &n,
                       reinterpret_cast<const unsigned char*>(in.data()), in.size()) <= 0)
    return false;
  out.resize(n);
  return true;
}

// Works in place with CBC and leaves data unchanged on failure. The key has 24 bytes and the
// initialisation vector 8; neither length is checked here.
inline bool Ossl3Des(const std::string& key, const std::string& iv, std::string& data,
                     bool encrypt) {
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                      EVP_CIPHER_CTX_free);
  int n = 0, f = 0;
  std::string out(data.size() + 8, '\0');
  if (!EVP_CipherInit_ex(ctx.get(), EVP_des_ede3_cbc(), nullptr,
                         reinterpret_cast<const unsigned char*>(key.data()),
                         reinterpret_cast<const unsigned char*>(iv.data()), encrypt ? 1 : 0) ||
      !EVP_CIPHER_CTX_set_padding(ctx.get(), 0) ||
      !EVP_CipherUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &n,
                        reinterpret_cast<const unsigned char*>(data.data()),
                        static_cast<int>(data.size())) ||
      !EVP_CipherFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + n, &f))
    return false;
  out.resize(static_cast<std::size_t>(n + f));
  data = out;
  return true;
}

// What the exit of one packet saw.
struct PeeledPacket {
  std::string error;              // empty when every check passed
  std::string firstAddress;       // the "To:" of the packet file
  std::vector<std::string> hops;  // key names in the order the packet visited them
  std::vector<int> days;          // each section's time stamp (days since 1970)
  // The type stays -1 until an exit layer is opened, and the chunk numbers stay 0 unless that
  // layer is of type 2.
  int type = -1, chunk = 0, chunks = 0;
  std::string exitPacketId, messageId;
  std::string chunkData;  // the exit's body: the bytes its length field counts
};

// Reads a packet file: the mail lines, the length, the Base64 digest and the packet.
inline bool ReadPacketFile(const std::string& text, std::string& firstAddress, std::string& packet,
                           std::string& error) {
  std::vector<std::string> lines;
  std::size_t start = 0, p;
  while ((p = text.find("\r\n", start)) != std::string::npos) {
    lines.push_back(text.substr(start, p - start));
    start = p + 2;
  }
  // The last line must end in CR LF too. Ten lines are the least possible: "To:", six fixed lines,
  // the digest, one packet line and the end line. The comma expression sets error and returns
  // false.
  if (start != text.size() || lines.size() < 10) return error = "not CR LF lines", false;
  const std::vector<std::string> head = {
      "", "::", "Remailer-Type: Mixmaster 2.0.4", "", "-----BEGIN REMAILER MESSAGE-----", "20480"};
  if (lines[0].rfind("To: ", 0) != 0) return error = "no To: line", false;
  firstAddress = lines[0].substr(4);
  for (std::size_t i = 0; i < head.size(); ++i)
    if (lines[i + 1] != head[i])
      return error = "line " + std::to_string(i + 2) + ": " + lines[i + 1], false;
  if (lines.back() != "-----END REMAILER MESSAGE-----") return error = "no end line", false;
  std::string digest, b64;
  for (std::size_t i = 8; i + 1 < lines.size(); ++i) {
    // Only the last packet line may be shorter than 40. The 20480 bytes give 27308 characters,
    // that is 682 full lines and one of 28.
    if (lines[i].size() > 40 || (i + 2 < lines.size() && lines[i].size() != 40))
      return error = "packet line " + std::to_string(i) + " is not 40 wide", false;
    b64 += lines[i];
  }
  if (!OsslUnbase64(lines[7], digest) || !OsslUnbase64(b64, packet))
    return error = "bad Base64", false;
  if (packet.size() != 20480)
    return error = "packet of " + std::to_string(packet.size()) + " bytes", false;
  if (digest != OsslMd5(packet)) return error = "packet digest differs", false;
  return true;
}

// Opens the first header section with the matching key; `inner` gets the 328 decrypted bytes.
inline bool OpenSection(const std::string& section, const std::vector<MixTestKey>& keys,
                        const MixTestKey*& key, std::string& inner, std::string& error) {
  // A section has 512 bytes: key id at 0, RSA length at 16, RSA block at 17, initialisation vector
  // at 145 and 328 encrypted bytes at 153. The 31 bytes from 481 on are not looked at.
  key = nullptr;
  for (const auto& k : keys)
    if (section.compare(0, 16, k.id) == 0) key = &k;
  // The pointer leads into the caller's vector, so it holds only while that vector is unchanged.
  if (!key) return error = "no key has the section's key id", false;
  if (static_cast<unsigned char>(section[16]) != 128) return error = "RSA length byte", false;
  std::string sessionKey;
  // The RSA block carries just the triple DES key for the rest of the section, which has to be 24
  // bytes long.
  if (!OsslRsaDecrypt(*key, section.substr(17, 128), sessionKey) || sessionKey.size() != 24)
    return error = "RSA block does not open", false;
  inner = section.substr(17 + 128 + 8, 328);
  if (!Ossl3Des(sessionKey, section.substr(145, 8), inner, false)) return error = "3DES", false;
  return true;
}

inline PeeledPacket PeelPacket(const std::string& fileText, const std::vector<MixTestKey>& keys) {
  PeeledPacket r;
  std::string packet;
  if (!ReadPacketFile(fileText, r.firstAddress, packet, r.error)) return r;
  std::vector<std::string> sections;
  // Twenty sections of 512 bytes take the first 10240 bytes; the body is the other 10240.
  for (int i = 0; i < 20; ++i)
    sections.push_back(packet.substr(static_cast<std::size_t>(i) * 512, 512));
  std::string body = packet.substr(20 * 512), expectedAddress = r.firstAddress;
  for (int hop = 0; hop < 21; ++hop) {
    const MixTestKey* key = nullptr;
    std::string inner;
    if (!OpenSection(sections[0], keys, key, inner, r.error)) return r;
    // The key that opens the section must belong to the address named by the hop before, or by the
    // "To:" line for the first hop.
    if (key->address != expectedAddress) return r.error = "hop reached " + key->address, r;
    r.hops.push_back(key->name);
    // The opened section starts with a 16-byte packet id, then the 24-byte key for the other
    // sections and the body, then the type at 40 and its data at 41.
    const std::string hopKey = inner.substr(16, 24);
    const int type = static_cast<unsigned char>(inner[40]);
    // Type 0 has 19 initialisation vectors of 8 bytes and an 80-byte address. Type 1 has a 16-byte
    // message id and one vector; type 2 puts two chunk bytes before these. For type 0 the stamp is
    // therefore at 273 and the digest at 280.
    const std::size_t dataBytes = type == 0 ? 152 + 80 : type == 1 ? 24 : 26;
    const std::size_t stampAt = 41 + dataBytes, digestAt = stampAt + 7;
    if (type > 2) return r.error = "packet type " + std::to_string(type), r;
    // The digest covers all that stands before it, the 7 bytes of the time stamp included.
    if (inner.substr(digestAt, 16) != OsslMd5(inner.substr(0, digestAt)))
      return r.error = "section digest", r;
    // The marker ends in a zero byte, so its length has to be given for that byte to be compared.
    if (inner.compare(stampAt, 5, std::string("0000\0", 5)) != 0)
      return r.error = "time stamp marker", r;
    // Low byte first: 0x10 and 0x4E give 0x4E10, day 19984.
    r.days.push_back(static_cast<unsigned char>(inner[stampAt + 5]) |
                     static_cast<unsigned char>(inner[stampAt + 6]) << 8);
    const std::string data = inner.substr(41, dataBytes);
    if (type == 0) {
      // Section i uses vector i - 1, so section 19 uses the last one, at 144. The body below is
      // opened with that same vector.
      for (int i = 1; i < 20; ++i)
        if (!Ossl3Des(hopKey, data.substr(static_cast<std::size_t>(i - 1) * 8, 8),
                      sections[static_cast<std::size_t>(i)], false))
          return r.error = "3DES", r;
      if (!Ossl3Des(hopKey, data.substr(18 * 8, 8), body, false)) return r.error = "3DES", r;
      sections.erase(sections.begin());
      // Filler keeps the count at 20, so the loop over sections 1 to 19 stays in range at the next
      // hop.
      sections.push_back(std::string(512, 'x'));
      std::string next = data.substr(152, 80);
      // The address field is filled up with zero bytes; one that takes all 80 bytes has none and
      // is used whole.
      expectedAddress = next.substr(0, next.find('\0'));
      continue;
    }
    r.type = type;
    r.exitPacketId = inner.substr(0, 16);
    std::size_t at = 0;
    if (type == 2) {
      r.chunk = static_cast<unsigned char>(data[0]);
      r.chunks = static_cast<unsigned char>(data[1]);
      // The chunk number and count come first in type 2, so the message id and the vector lie two
      // bytes further on.
      at = 2;
    }
    r.messageId = data.substr(at, 16);
    if (!Ossl3Des(hopKey, data.substr(at + 16, 8), body, false)) return r.error = "3DES", r;
    // The body begins with its own length in four bytes, low byte first.
    const std::size_t length = static_cast<unsigned char>(body[0]) |
                               static_cast<unsigned char>(body[1]) << 8 |
                               static_cast<std::size_t>(static_cast<unsigned char>(body[2])) << 16 |
                               static_cast<std::size_t>(static_cast<unsigned char>(body[3])) << 24;
    // 10236 is the body's 10240 bytes less the four of the length field. What follows the counted
    // bytes is left out of chunkData.
    if (length > 10236) return r.error = "body length " + std::to_string(length), r;
    r.chunkData = body.substr(4, length);
    return r;
  }
  r.error = "more than 20 hops";
  return r;
}

// The exit's reading of a whole payload: destination fields, header fields, the message.
struct MixPayload {
  std::vector<std::string> destinations, headers;
  std::string message;
};

// Reads two lists, each a count byte followed by that many 80-byte fields, and takes the rest as
// the message. One destination and no headers put the message at 1 + 80 + 1 = 82. A count of 0 is
// valid and the message may be empty.
inline bool ReadPayload(const std::string& payload, MixPayload& out) {
  std::size_t at = 0;
  for (auto* fields : {&out.destinations, &out.headers}) {
    if (at >= payload.size()) return false;
    const std::size_t count = static_cast<unsigned char>(payload[at++]);
    // Checked before any field is cut out, so a count that reaches past the end fails instead of
    // giving short fields.
    if (at + count * 80 > payload.size()) return false;
    for (std::size_t i = 0; i < count; ++i, at += 80) {
      std::string f = payload.substr(at, 80);
      fields->push_back(f.substr(0, f.find('\0')));
    }
  }
  out.message = payload.substr(at);
  return true;
}

}  // namespace zvl::test
