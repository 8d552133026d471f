// The language file loader: the input as "ZVLL-en.DAT" (read up to its messages) and as a
// second language's file (labels read too).
#include "core/language.h"
#include "core/state.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes = zvl::fuzz::Bytes(data, size);
  for (const char* code : {"en", "xx"}) {
    zvl::fuzz::FreshState();
    zvl::InitBuiltInLanguageTexts();
    zvl::St().PData[zvl::PD::LanguageCode] = code;
    zvl::fuzz::WriteScratch(zvl::LanguageFileName(code), bytes);
    auto r = zvl::LoadLanguageFile();
    if (r.ok != r.error.empty()) zvl::fuzz::Fail("a load result with ok and error disagreeing");
    (void)zvl::Lang(-1);
    (void)zvl::Lang(zvl::LangId::Error);
  }
  return 0;
}
