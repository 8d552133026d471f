/*
 * Builds Mixmaster packets from the inside out. BuildPayload puts destinations, headers and
 * message into one string, CutBodies cuts that into bodies of equal size, BuildPacket wraps one
 * body in a layer of encryption for each hop, and PacketMail turns the result into a mail to the
 * first hop. Random bytes fill the room left in bodies and header sections, so their sizes do not
 * depend on the content. Lengths must be checked before the padding helpers run, since these
 * subtract without a test of their own.
 */
#include "mix_packet.h"

#include "platform/random.h"

namespace mixmaste {

namespace {

// The size of a section's encrypted part, a multiple of 8 as Des3CbcEncrypt requires.
constexpr std::size_t kPlainHeaderBytes = 328;
constexpr std::size_t kIvs = kSections - 1;

// Pads with NUL to the field size. The text must not be longer than kFieldBytes, or the
// subtraction wraps around; BuildPayload and Candidates check this beforehand.
std::string Field(const std::string& text) {
  return text + std::string(kFieldBytes - text.size(), '\0');
}

// Lowest byte first: 300 in 4 bytes is 2C 01 00 00.
std::string LittleEndian(std::uint32_t v, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}

// "0000", NUL and the day number, up to three days early, so the stamp does not tell the hour.
std::string TimeStamp(std::uint32_t days) {
  // Gives 0 to 3. Day 20000 with 3 taken off is 19997, stored as 1D 4E; a day number too small for
  // the subtraction becomes 0.
  const std::uint32_t early = zvl::RandomBelow(4);
  return std::string("0000", 4) + '\0' + LittleEndian(days > early ? days - early : 0, 2);
}

// One header section: the key id, the RSA block of a fresh 3DES key and, under that key, the
// hop's secret part with its digest.
bool Section(const Hop& hop, const std::string& inner, std::string& out, std::string& error) {
  std::string plain = inner + Md5(inner);
  // The digest covers inner alone, not this filling. Inner and digest together must not exceed
  // kPlainHeaderBytes.
  plain += RandomString(kPlainHeaderBytes - plain.size());
  const std::string sessionKey = NewDesKey();
  const std::string iv = RandomString(kIvBytes);
  std::string rsa;
  if (!RsaEncrypt(hop.key, sessionKey, rsa, error)) return false;
  if (!Des3CbcEncrypt(sessionKey, iv, plain)) {
    error = "3DES encryption failed";
    return false;
  }
  // The parts come to 16 + 1 + 128 + 8 + 328 = 481 bytes, and random bytes bring the section to
  // its full size.
  out = hop.keyId + static_cast<char>(kRsaBytes) + rsa + iv + plain;
  out += RandomString(kSectionBytes - out.size());
  return true;
}

}  // namespace

// Headers go into fixed fields when every one fits in 80 bytes. A single longer one moves them all
// into the message text: the header count is then 0, and "##" with a carriage return introduces
// them. Both counts take one byte, hence the limit of 255, which does not apply to headers sent as
// text.
bool BuildPayload(const std::vector<std::string>& destinations,
                  const std::vector<std::string>& headers, const std::string& message,
                  std::string& payload, std::string& error) {
  bool fit = true;
  for (const auto& h : headers) fit = fit && h.size() <= kFieldBytes;
  if (destinations.size() > 255 || (fit && headers.size() > 255)) {
    error = "too many destinations or header lines";
    return false;
  }
  payload = static_cast<char>(destinations.size());
  for (const auto& d : destinations) {
    if (d.size() > kFieldBytes) {
      error = "the destination \"" + d + "\" is longer than 80 bytes";
      return false;
    }
    payload += Field(d);
  }
  if (fit) {
    payload += static_cast<char>(headers.size());
    for (const auto& h : headers) payload += Field(h);
    payload += message;
    return true;
  }
  payload += '\0';
  payload += "##\r";
  for (const auto& h : headers) payload += h + "\r\n";
  payload += "\r\n" + message;
  return true;
}

std::vector<std::string> CutBodies(const std::string& payload) {
  std::vector<std::string> out;
  // The second condition gives an empty payload one body. A payload that fills its last chunk
  // exactly gets no empty one after it.
  for (std::size_t at = 0; at < payload.size() || out.empty(); at += kChunkBytes) {
    std::string chunk = payload.substr(at, kChunkBytes);
    // The length in front tells the real bytes from the random filling behind them.
    std::string body = LittleEndian(static_cast<std::uint32_t>(chunk.size()), 4) + chunk;
    body += RandomString(kBodyBytes - body.size());
    out.push_back(body);
  }
  return out;
}

bool BuildPacket(const std::vector<Hop>& hops, const std::string& body, const ExitData& exit,
                 std::uint32_t days, std::string& packet, std::string& error) {
  if (hops.empty() || hops.size() > kMaxHops || body.size() != kBodyBytes) {
    error = "a chain needs 1 to 20 hops";
    return false;
  }
  std::vector<std::string> sections(kSections);
  for (auto& s : sections) s = RandomString(kSectionBytes);
  std::string payload = body;
  // Runs from the exit back to the first hop, because each hop's layer must enclose everything
  // meant for the hops after it.
  for (std::size_t k = hops.size(); k-- > 0;) {
    const std::string hopKey = NewDesKey();
    std::string inner;
    std::vector<std::string> next(kSections);
    if (k + 1 == hops.size()) {
      const std::string bodyIv = RandomString(kIvBytes);
      inner = exit.packetId + hopKey;
      // A message of several chunks is marked 2, followed by this chunk's number and the total,
      // one byte each; a single chunk is marked 1 and carries no numbers.
      if (exit.chunks > 1)
        inner +=
            std::string(1, '\2') + static_cast<char>(exit.chunk) + static_cast<char>(exit.chunks);
      else
        inner += '\1';
      inner += exit.messageId + bodyIv;
      if (!Des3CbcEncrypt(hopKey, bodyIv, payload)) return error = "3DES encryption failed", false;
      for (std::size_t i = 1; i < kSections; ++i) next[i] = RandomString(kSectionBytes);
    } else {
      // Sections 2 to 20 of this hop are the first 19 of the next hop, each under its own IV;
      // the body goes under the last IV.
      std::string ivs;
      for (std::size_t i = 0; i < kIvs; ++i) {
        const std::string iv = RandomString(kIvBytes);
        ivs += iv;
        // Moving the sections down by one drops the last of them. With at most 20 hops that one is
        // still random filling here, so no hop's section is lost.
        next[i + 1] = sections[i];
        if (!Des3CbcEncrypt(hopKey, iv, next[i + 1]))
          return error = "3DES encryption failed", false;
      }
      // The last of the 19 IVs starts at byte 18 * 8 = 144. It serves both the last section and
      // the body.
      if (!Des3CbcEncrypt(hopKey, ivs.substr((kIvs - 1) * kIvBytes), payload))
        return error = "3DES encryption failed", false;
      // Makes 16 + 24 + 1 + 152 + 80 = 273 bytes; the stamp adds 7 and the digest 16, so 296 of
      // the 328 bytes are used.
      inner = RandomString(16) + hopKey + '\0' + ivs + Field(hops[k + 1].address);
    }
    inner += TimeStamp(days);
    // The hop's own section comes last, as it carries the key and IVs that open the rest. It goes
    // in front without this hop's outer layer, so that the hop can read it with its RSA key.
    if (!Section(hops[k], inner, next[0], error)) return false;
    sections = std::move(next);
  }
  packet.clear();
  for (const auto& s : sections) packet += s;
  packet += payload;
  return true;
}

// The length and the MD5 digest are those of the raw packet, before Base64. The text is broken
// into lines of 40 characters, 30 packet bytes each, and the last line may be shorter.
std::string PacketMail(const std::string& firstAddress, const std::string& packet) {
  std::string out = "To: " + firstAddress +
                    "\r\n\r\n::\r\nRemailer-Type: Mixmaster 2.0.4\r\n\r\n"
                    "-----BEGIN REMAILER MESSAGE-----\r\n" +
                    std::to_string(packet.size()) + "\r\n" + Base64(Md5(packet)) + "\r\n";
  const std::string text = Base64(packet);
  for (std::size_t i = 0; i < text.size(); i += 40) out += text.substr(i, 40) + "\r\n";
  return out + "-----END REMAILER MESSAGE-----\r\n";
}

}  // namespace mixmaste
