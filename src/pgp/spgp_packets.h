#pragma once
// A reader of the outer OpenPGP packets of a message (RFC 4880, old and new packet headers),
// armoured or binary: enough to tell how it is encrypted and to whom, without GnuPG.
#include <string>
#include <vector>

namespace zvl::gpg {

struct PacketScan {
  bool pgp = false;                     // packets (or a clear-signed text) were found
  bool clearSigned = false;             // "-----BEGIN PGP SIGNED MESSAGE-----"
  bool unsupported = false;             // a packet header this reader cannot follow
  std::vector<std::string> recipients;  // key ids of the public-key packets: 16 hex, upper case
  bool conventional = false;  // a symmetric session key packet, or encrypted data without any
  bool encrypted = false;     // encrypted data follows
  int firstDataTag = 0;       // tag of the first packet that is not a session key or marker
};

// Reads an armoured message (the first "-----BEGIN PGP" block in the text) or binary packets.
PacketScan ScanPackets(const std::string& bytes);

// The bytes of the first armoured block's data (no checksum check); empty when none.
std::string Dearmor(const std::string& text);

}  // namespace zvl::gpg
