#include "core/netcode.h"

#include <cerrno>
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
  out.close();
  if (!ok || !out) throw NetCodeError("Cannot encode " + input + " into " + output);
}

}  // namespace

void NetCode::Action(int action) {
  switch (action) {
    case netcode::a_EncodeToFile:
      EncodeFileToFile(Format, DecodedData, EncodedData, FileName);
      return;
    case netcode::a_EncodeToString:
      EncodedData = EncodeString(Format, DecodedData, FileName);
      return;
  }
  throw NetCodeError("Action not supported");
}

EncoderLock::EncoderLock() {
  while (St().EncoderBusy) WaitForEvents();
  St().EncoderBusy = true;
}

EncoderLock::~EncoderLock() { St().EncoderBusy = false; }

}  // namespace zvl
