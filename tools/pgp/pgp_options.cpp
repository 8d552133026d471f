/*
 * Builds one Options value from the config file and the argument list, and reads the passphrase
 * and signing time from the environment on request. Config entries go into the settings map first,
 * and "+name" words then assign into the same map, so the later one wins. Both routes store names
 * through CanonicalName, so Flag and Value need the lower-case canonical spelling. Parsing stops
 * at the first error, which callers find in the error field. TakePassphrase uses up its
 * descriptor, so its result must be kept.
 */
#include "pgp_options.h"

#include "core/util_text.h"
#include "platform/files.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace zvl::pgptool {

namespace {

std::string TrimBlanks(const std::string& s) {
  auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

std::string CanonicalName(std::string name) {
  name = Lower(name);
  // Folds the short spellings into the one key that Batch() looks up.
  if (name == "bat" || name == "batch") return "batchmode";
  return name;
}

void SetFromPlus(const std::string& arg, Options& o) {
  std::string body = arg.substr(1);
  auto eq = body.find('=');
  // Without "=", eq is npos and substr takes the whole body: "+armor" stores "on", while "+armor="
  // stores an empty value, which Flag reads as false.
  std::string name = CanonicalName(TrimBlanks(body.substr(0, eq)));
  o.settings[name] = eq == std::string::npos ? "on" : TrimBlanks(body.substr(eq + 1));
}

// "-cseat"-style letters; false for a letter this program does not offer.
bool TakeLetters(const std::string& letters, Options& o) {
  for (char c : letters) {
    if (std::string("cseat").find(c) == std::string::npos) {
      o.error = std::string("the option letter \"") + c + "\" is not supported";
      return false;
    }
  }
  // Reached only when the whole group passed; groups add up, so "-s -a" gives "sa".
  o.letters += letters;
  return true;
}

}  // namespace

bool Options::Flag(const std::string& name, bool fallback) const {
  auto it = settings.find(name);
  // The fallback covers absent names only: a stored value outside the four words below is false
  // even when the fallback is true.
  if (it == settings.end()) return fallback;
  std::string v = Lower(it->second);
  return v == "on" || v == "true" || v == "yes" || v == "1";
}

std::string Options::Value(const std::string& name) const {
  auto it = settings.find(name);
  return it == settings.end() ? std::string() : it->second;
}

void ReadConfigText(const std::string& text, std::map<std::string, std::string>& settings) {
  for (std::string line : SplitOn(text, '\n')) {
    auto hash = line.find('#');
    // Cutting the comment first keeps an "=" inside it from being taken for a setting.
    if (hash != std::string::npos) line.resize(hash);
    auto eq = line.find('=');
    std::string name = CanonicalName(TrimBlanks(line.substr(0, eq)));
    if (name.empty()) continue;
    std::string value = eq == std::string::npos ? "on" : TrimBlanks(line.substr(eq + 1));
    // The size test stops a lone quote from counting as both ends. Blanks inside the quotes
    // survive, since trimming came earlier.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    settings[name] = value;
  }
}

Options ParseCommandLine(const std::vector<std::string>& argv) {
  Options o;
  if (const char* folder = std::getenv("PGPPATH"); folder && *folder) {
    std::string text;
    if (ReadFileBytes(std::string(folder) + "/config.txt", text)) ReadConfigText(text, o.settings);
  }
  // Settings ("+name=value") and option letters come before the first file name: after it,
  // such words are key words (recipients taken from user ids may begin with "+" or "-"),
  // except the signer (-u) and output (-o) options that follow the files.
  for (std::size_t i = 1; i < argv.size() && o.error.empty(); ++i) {
    const std::string& a = argv[i];
    bool afterFiles = !o.args.empty();
    bool plainWord = afterFiles && a != "-o" && a != "-u" && a.rfind("-z", 0) != 0;
    // After a file name, "-a" is stored as an argument, but "-uBob" still falls through to set the
    // signer.
    if (plainWord && (a[0] == '+' || (a[0] == '-' && a.rfind("-u", 0) != 0))) {
      o.args.push_back(a);
    } else if (a.size() > 1 && a[0] == '+') {
      SetFromPlus(a, o);
    } else if (a == "-o" || a == "-u") {
      if (i + 1 >= argv.size()) {
        o.error = a + " needs an argument";
        break;
      }
      (a == "-o" ? o.output : o.signer) = argv[++i];
    } else if (a.rfind("-u", 0) == 0 && a.size() > 2) {
      o.signer = a.substr(2);
    } else if (a.rfind("-z", 0) == 0) {
      o.error = "a passphrase on the command line (-z) is refused; pass it through PGPPASSFD";
    } else if (a.rfind("-k", 0) == 0) {
      o.keyCommand = a.substr(2);
    } else if (a.size() > 1 && a[0] == '-') {
      // The result can be dropped because a refused letter sets o.error, which ends the loop.
      TakeLetters(a.substr(1), o);
    } else {
      o.args.push_back(a);
    }
  }
  return o;
}

std::optional<std::string> TakePassphrase(bool batch, std::string& error) {
  const char* var = std::getenv("PGPPASSFD");
  if (!var || !*var) {
    if (batch) return std::string();
    return std::nullopt;
  }
  char* end = nullptr;
  long fd = std::strtol(var, &end, 10);
  // A number with trailing text, such as "3x", leaves end on the "x" and is refused.
  if (*end != '\0' || fd < 0 || fd > 65535) {
    error = "PGPPASSFD does not name a descriptor";
    return std::nullopt;
  }
  std::string pass;
  char c;
  while (true) {
    // Single-byte reads leave whatever follows the line end unread in the descriptor.
    ssize_t got = read(static_cast<int>(fd), &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = "the passphrase descriptor cannot be read";
      return std::nullopt;
    }
    if (got == 0 || c == '\n') break;
    pass += c;
  }
  close(static_cast<int>(fd));
  if (!pass.empty() && pass.back() == '\r') pass.pop_back();
  return pass;
}

long long SigningStamp() {
  const char* text = std::getenv("ZVL_PGP_STAMP");
  if (!text) return 0;
  std::tm tm{};
  // The widths split unseparated digits: "20240131T120000" gives 2024, 1, 31, 12, 0, 0.
  if (std::sscanf(text, "%4d%2d%2dT%2d%2d%2d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                  &tm.tm_min, &tm.tm_sec) != 6)
    return 0;
  // tm counts years from 1900 and months from 0, so 2024 and 1 become 124 and 0.
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  return static_cast<long long>(timegm(&tm));
}

}  // namespace zvl::pgptool
