#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace zvl {

// The lines of a text file that another program also reads and writes (the Mixmaster list and
// key ring, PGP's "config.txt"). Lines may end in CR LF, LF or CR; a rewrite keeps the file's
// own line end, so lines we do not change stay byte for byte as they were.
struct TextLines {
  std::vector<std::string> lines;  // without their line ends; no empty element for a final line end
  std::string eol = "\r\n";        // the first line end met; CR LF for a file without any
};

TextLines SplitTextLines(const std::string& bytes);

// Every line followed by `eol`.
std::string JoinTextLines(const std::vector<std::string>& lines, const std::string& eol);

// Reads and splits a file; false (and `error` says why) when it cannot be read.
bool ReadTextLines(const std::filesystem::path& path, TextLines& out, std::string& error);

// Replaces the file by a complete new copy, keeping its permission bits (0644 for a new file).
bool WriteTextLines(const std::filesystem::path& path, const TextLines& text, std::string& error);

}  // namespace zvl
