#pragma once
// The encoder control every window shares: set Format and the data members, then Action,
// which does the work before it returns and throws NetCodeError on failure. One instance,
// St().NetCode1, guarded by St().EncoderBusy (take it with EncoderLock).
#include <stdexcept>
#include <string>

namespace zvl {

namespace netcode {
constexpr int f_UUEncode = 0, f_Base64 = 1, f_QuotedPrintable = 2;
constexpr int a_DecodeToFile = 1, a_EncodeToFile = 2, a_DecodeToString = 3, a_EncodeToString = 4;
}  // namespace netcode

struct NetCodeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class NetCode {
 public:
  int Format = netcode::f_Base64;
  std::string FileName;     // encoding: the name a begin line carries; uudecoding: the output
  std::string DecodedData;  // the plain side: a file path for the file actions, else the text
  std::string EncodedData;  // the encoded side: a file path for the file actions, else the text

  // a_DecodeToFile (1): the file EncodedData decoded into the file DecodedData (uuencode: into
  // the file FileName), created anew; no output is left behind when decoding fails.
  // a_DecodeToString (3): EncodedData decoded into DecodedData.
  // a_EncodeToFile (2): DecodedData's file encoded into the file EncodedData (created anew).
  // a_EncodeToString (4): DecodedData encoded into EncodedData.
  void Action(int action);
};

// Holds St().EncoderBusy for its life: waits, letting events run, while another user holds
// it, then sets it; clears it however the holder leaves.
class EncoderLock {
 public:
  EncoderLock();
  ~EncoderLock();
  EncoderLock(const EncoderLock&) = delete;
  EncoderLock& operator=(const EncoderLock&) = delete;
};

}  // namespace zvl
