// The message renderer: the first line of the input is the message's Content-Type, the second
// its transfer encoding, the rest its body. Every listed attachment must lie inside the body,
// and its data goes through the decoder of its encoding.
#include <sstream>

#include "core/codecs.h"
#include "fuzz_support.h"
#include "mailstore/message_body.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes = zvl::fuzz::Bytes(data, size);
  std::istringstream split(bytes);
  zvl::MimeHeaders head;
  std::getline(split, head.contentType);
  std::getline(split, head.transferEncoding);
  const std::size_t at = split.eof() ? bytes.size() : static_cast<std::size_t>(split.tellg());
  const std::string body = bytes.substr(std::min(at, bytes.size()));
  for (bool raw : {false, true}) {
    std::istringstream in(body);
    std::vector<zvl::AttachmentEntry> found;
    zvl::RenderBody(in, head, {raw, true, "!!! x !!!\r\n"}, found);
    for (const auto& a : found) {
      if (a.StartPos < 0 || a.StartPos > a.EndPos ||
          a.EndPos > static_cast<std::int64_t>(body.size()))
        zvl::fuzz::Fail("an attachment outside the body");
      const std::string part = body.substr(static_cast<std::size_t>(a.StartPos),
                                           static_cast<std::size_t>(a.EndPos - a.StartPos));
      std::string decoded;
      if (a.Encoding == "x-uuencode" && !zvl::UuDecode(part, decoded))
        zvl::fuzz::Fail("a listed uuencoded block without its begin line");
      if (a.Encoding == "base64") zvl::DecodeBase64(part);
      if (a.Encoding == "quoted-printable") zvl::DecodeQuotedPrintable(part);
    }
  }
  zvl::SafeAttachmentName(body);
  return 0;
}
