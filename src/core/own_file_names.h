#pragma once
// The name forms of the files the program makes in folders it may share with the user's own
// files (the queue folder, the work folder): only files of these forms are ever removed as
// leftovers.
#include <cstddef>
#include <functional>
#include <string>

#include "core/text_basics.h"
#include "core/util_text.h"

namespace zvl {

// `name` is `base` characters of A-Z and 0-9, then `digits` digits, a ".", and an extension
// that passes `ext` (handed over in lower case).
inline bool OwnNameForm(const std::string& name, std::size_t base, std::size_t digits,
                        const std::function<bool(const std::string&)>& ext) {
  const std::size_t dot = base + digits;
  if (name.size() <= dot || name[dot] != '.') return false;
  for (std::size_t i = 0; i < base; ++i)
    if (!((name[i] >= 'A' && name[i] <= 'Z') || IsDigit(name[i]))) return false;
  for (std::size_t i = base; i < dot; ++i)
    if (!IsDigit(name[i])) return false;
  return ext(Lower(name.substr(dot + 1)));
}

// A temporary file of the program's own: six characters of A-Z and 0-9 and ".tmj" (a work
// copy, or the copy a data file is written as before it replaces the old one).
inline bool OwnTemporaryName(const std::string& name) {
  return OwnNameForm(name, 6, 0, [](const std::string& e) { return e == "tmj"; });
}

// A file the program makes in the work folder: a temporary file, the DOS helper's output file
// (four characters and ".tmj") or the key-ring listing.
inline bool WorkFolderFileName(const std::string& name) {
  return OwnTemporaryName(name) ||
         OwnNameForm(name, 4, 0, [](const std::string& e) { return e == "tmj"; }) ||
         Lower(name) == "keyring.tmj";
}

// A file of a queue entry: a 4-character base, the 4-digit entry number and the extension
// `ext` ("q0", "q1", "t0" or "t1", any case).
inline bool QueueEntryFileName(const std::string& name, const std::string& ext) {
  return OwnNameForm(name, 4, 4, [&](const std::string& e) { return e == ext; });
}

}  // namespace zvl
