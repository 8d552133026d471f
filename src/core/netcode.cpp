/*
 * Converts data between plain form and UUencode, Base64 or quoted-printable, as strings or from
 * file to file. NetCode::Action picks a helper by action code and feeds it the control's own
 * members; string results go back into DecodedData or EncodedData, file results go to disk.
 * Failures found here are thrown as NetCodeError. Because the control is shared, a user takes an
 * EncoderLock before setting the members and keeps it until the result is read.
 */
#include "core/netcode.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "core/codecs.h"
#include "core/state.h"

namespace zvl {

namespace {

std::string EncodeString(int format, const std::string& data, const std::string& name) {
  switch (format) {
    case netcode::f_UUEncode: return UuEncode(data, name);
    case netcode::f_Base64: return EncodeBase64(data);
    case netcode::f_QuotedPrintable: return EncodeQuotedPrintable(data);
  }
  throw NetCodeError("Unknown format");
}

void EncodeFileToFile(int format, const std::string& input, const std::string& output,
                      const std::string& name) {
  // Tested before either stream is opened, since opening the output truncates it: an unknown
  // format must not cost an existing file its contents.
  if (format < netcode::f_UUEncode || format > netcode::f_QuotedPrintable)
    throw NetCodeError("Unknown format");
  std::ifstream in(input, std::ios::binary);
  if (!in) throw NetCodeError("Cannot open " + input + ": " + std::strerror(errno));
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  if (!out) throw NetCodeError("Cannot create " + output + ": " + std::strerror(errno));
  bool ok = false;
  if (format == netcode::f_Base64) ok = EncodeBase64Stream(in, out);
  if (format == netcode::f_QuotedPrintable) ok = EncodeQuotedPrintableStream(in, out);
  if (format == netcode::f_UUEncode) ok = UuEncodeStream(in, out, name);
  // Closing flushes the last buffered bytes, so a full disk may show up only here; hence out is
  // tested after the close.
  out.close();
  if (!ok || !out) throw NetCodeError("Cannot encode " + input + " into " + output);
}

// Decodes the file `input` into the file `output`, created anew; a failure leaves no output.
void DecodeFileToFile(int format, const std::string& input, const std::string& output) {
  if (format < netcode::f_UUEncode || format > netcode::f_QuotedPrintable)
    throw NetCodeError("Unknown format");
  if (output.empty()) throw NetCodeError("No output file");
  std::ifstream in(input, std::ios::binary);
  if (!in) throw NetCodeError("Cannot open " + input + ": " + std::strerror(errno));
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  if (!out) throw NetCodeError("Cannot create " + output + ": " + std::strerror(errno));
  bool ok = false;
  if (format == netcode::f_Base64) ok = DecodeBase64Stream(in, out);
  if (format == netcode::f_QuotedPrintable) ok = DecodeQuotedPrintableStream(in, out);
  if (format == netcode::f_UUEncode) ok = UuDecodeStream(in, out);
  // Judged before the close, which can change the state of out. A uudecode that fails with no I/O
  // error on either stream is reported as input without encoded data; a read or write error gets
  // the general message.
  const bool noData = !ok && format == netcode::f_UUEncode && !in.bad() && out.good();
  out.close();
  if (!ok || !out) {
    std::remove(output.c_str());
    throw NetCodeError(noData ? "No uuencoded data in " + input
                              : "Cannot decode " + input + " into " + output);
  }
}

std::string DecodeString(int format, const std::string& data) {
  switch (format) {
    case netcode::f_UUEncode: {
      std::string decoded;
      if (!UuDecode(data, decoded)) throw NetCodeError("No uuencoded data");
      return decoded;
    }
    case netcode::f_Base64: return DecodeBase64(data);
    case netcode::f_QuotedPrintable: return DecodeQuotedPrintable(data);
  }
  throw NetCodeError("Unknown format");
}

}  // namespace

void NetCode::Action(int action) {
  switch (action) {
    case netcode::a_DecodeToFile:
      DecodeFileToFile(Format, EncodedData, Format == netcode::f_UUEncode ? FileName : DecodedData);
      return;
    // The assignment runs only once DecodeString has returned, so a throw leaves the previous
    // DecodedData in place.
    case netcode::a_DecodeToString: DecodedData = DecodeString(Format, EncodedData); return;
    case netcode::a_EncodeToFile:
      EncodeFileToFile(Format, DecodedData, EncodedData, FileName);
      return;
    case netcode::a_EncodeToString:
      EncodedData = EncodeString(Format, DecodedData, FileName);
      return;
  }
  throw NetCodeError("Action not supported");
}

// The flag is tested again after each wait, as another user may have taken it meanwhile. Locks
// must not be nested: a holder building a second one would wait on its own flag.
EncoderLock::EncoderLock() {
  while (St().EncoderBusy) WaitForEvents();
  St().EncoderBusy = true;
}

EncoderLock::~EncoderLock() { St().EncoderBusy = false; }

}  // namespace zvl
