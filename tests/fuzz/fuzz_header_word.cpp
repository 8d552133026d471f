// The RFC 2047 "Q" encoder: words of at most 75 characters, nothing but printable ASCII, and
// the words decode back to the value in the charset they name.
#include "core/codecs.h"
#include "fuzz_support.h"

namespace {

std::string DecodeWord(const std::string& word, std::string& charset) {
  // Seven is the length of "=?", "?Q?" and "?=" together; testing it first also keeps size() - 2
  // from wrapping on a very short word.
  if (word.size() < 7 || word.compare(0, 2, "=?") != 0 ||
      word.compare(word.size() - 2, 2, "?=") != 0)
    zvl::fuzz::Fail("not an encoded word");
  const auto q = word.find("?Q?");
  if (q == std::string::npos) zvl::fuzz::Fail("no Q marker");
  charset = word.substr(2, q - 2);
  // The 5 covers "?Q?" and "?=": in "=?UTF-8?Q?a_b?=" q is 7 and the size 15, which leaves the 3
  // characters "a_b".
  std::string body = word.substr(q + 3, word.size() - q - 5);
  for (char& c : body) {
    if (c == '?' || c == ' ') zvl::fuzz::Fail("a character a word cannot hold");
    // Done before the decoding, so an underscore written as "=5F" stays an underscore.
    if (c == '_') c = ' ';
  }
  return zvl::DecodeQuotedPrintable(body);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string value = zvl::fuzz::Bytes(data, size);
  const std::string enc = zvl::EncodeHeaderWordQ(value);
  if (value.empty()) {
    if (!enc.empty()) zvl::fuzz::Fail("an empty value gives words");
    return 0;
  }
  for (unsigned char c : enc)
    if (c < 32 || c > 126) zvl::fuzz::Fail("a byte outside printable ASCII");
  // The words carry the converted bytes, so the result is compared with these and not with the raw
  // input.
  const zvl::OutgoingText expected = zvl::ToOutgoingCharset(value);
  std::string decoded;
  std::size_t start = 0;
  // With <=, a trailing space yields one more, empty word, which DecodeWord rejects.
  while (start <= enc.size()) {
    std::size_t end = enc.find(' ', start);
    if (end == std::string::npos) end = enc.size();
    const std::string word = enc.substr(start, end - start);
    if (word.size() > 75) zvl::fuzz::Fail("a word longer than 75 characters");
    std::string charset;
    const std::string piece = DecodeWord(word, charset);
    if (charset != expected.charset) zvl::fuzz::Fail("the words name another charset");
    // Tested word by word, because the joined bytes would be valid even if a character were split.
    if (charset == "UTF-8" && !zvl::IsValidUtf8(piece))
      zvl::fuzz::Fail("a character cut between words");
    decoded += piece;
    start = end + 1;
  }
  if (decoded != expected.bytes) zvl::fuzz::Fail("the words do not decode to the value");
  return 0;
}
