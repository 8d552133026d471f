#pragma once
// The language table: every numbered text the program shows comes from the language file
// "ZVLL-" + code + ".DAT" in the program folder, read once at start-up into St().LangText.
#include <filesystem>
#include <string>

#include "core/lang_ids.h"

namespace zvl {

// Markers of the language file.
inline constexpr char kLangFileMarker[] = "ZVL_LANG";
inline constexpr char kLangVersion[] = "L12";

// The file name for a language code.
std::string LanguageFileName(const std::string& code);

// Gives the table the two texts errors need before the language file is read (text 4 "Error",
// text 26 "Unable to create or access directory"), all other numbers 0..26 empty.
void InitBuiltInLanguageTexts();

// Text n of the table; the empty text for a number the table does not hold.
std::string Lang(int n);

struct LanguageLoadResult {
  bool ok = false;
  std::string error;           // the language file error text, empty on success
  std::filesystem::path path;  // the file finally tried
};

// The loader of start-up: falls back to "en" (and sets PData 0 to it) when the program folder
// holds no file for PData 0; reads the file into LangText. On failure it shows the
// "Language File Error" box through St().ui and returns !ok; the caller then ends the program.
LanguageLoadResult LoadLanguageFile();

}  // namespace zvl
