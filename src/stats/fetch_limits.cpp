/*
 * Builds the refusal text; the shift turns 8388608 bytes into 8.
 */
#include "stats/fetch_limits.h"

#include "core/language.h"

namespace zvl {

std::string DocumentTooLargeText() {
  return Lang(LangId::DocumentTooLarge) + " " + std::to_string(kMaxDocumentBytes >> 20);
}

}  // namespace zvl
