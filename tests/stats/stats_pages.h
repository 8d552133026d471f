#pragma once
// Small statistics pages written for the refresh tests: an old Cypherpunk table
// with capability lines and both group headers, version 2 tables, and broken
// variants.
#include <string>

namespace zvl::test {

// `line` with `text` written from the 1-based column `at`, blanks filling any
// gap.
inline std::string At(std::string line, std::size_t at, const std::string& text) {
  std::size_t start = at - 1;
  if (line.size() < start + text.size()) line.resize(start + text.size(), ' ');
  line.replace(start, text.size(), text);
  return line;
}

// Old table: latency history from column 25, latency from 43, uptime from 52.
inline std::string OldHeader() {
  return At(At(At("remailer  email address", 30, "history"), 44, "latency"), 53, "uptime");
}
inline std::string OldRow(const std::string& name, const std::string& history,
                          const std::string& latency, const std::string& uptime) {
  return At(At(At(name, 25, history), 43, latency), 52, uptime);
}

// Version 2 table: latency history from 12, latency from 26, uptime history
// from 33, uptime from 47.
inline std::string V2Header(const std::string& kind,
                            const std::string& latentHist = "Latent-Hist") {
  return At(At(At(At(kind, 12, latentHist), 26, "Latent"), 33, "Uptime-Hist"), 47,
            "Uptime  Options");
}
inline std::string V2Row(const std::string& name, const std::string& lh, const std::string& lat,
                         const std::string& uh, const std::string& up) {
  return At(At(At(At(name, 12, lh), 26, lat), 33, uh), 47, up);
}

constexpr char kNl[] = "\n";

// An old Cypherpunk page: two rows, capability lines and both group headers.
inline std::string OldCpunkPage() {
  return std::string("<pre>\nLast update: Mon 01 Jan 2024\n") + OldHeader() + kNl +
         "-------------------------------------------------------------\n" +
         OldRow("alpha", "++*#+-._ ++ ", " 1:12", "99.99") + kNl +
         OldRow("beta", "############", "45", "87.50") + kNl + "</pre>\n" +
         "$remailer{\"alpha\"} = <alpha@rem.example> cpunk pgp hash latent;\n"
         "$remailer{\"beta\"} = <beta@rem.example> cpunk mix pgponly;\n"
         "Groups of remailers sharing a machine or operator:\n"
         "  (alpha beta)\n"
         "Broken type-I remailer chains:\n"
         "(alpha beta)\n"
         "(beta alpha)\n"
         "\nThe end.\n";
}

// A version 2 page with a table of `kind` ("Cypherpunk" or "Mixmaster").
inline std::string V2Page(const std::string& kind, const std::string& latentHist = "Latent-Hist") {
  return std::string("Stats-Version: 2.0.1\nGenerated: Tue 02 Jan 2024\n") +
         V2Header(kind, latentHist) + kNl + "--------------------------------------------------\n" +
         V2Row("mixa", "0123456789AB", " 4:21", "++++99998888", "100.0") + kNl +
         V2Row("mixb", "????????????", "   33", "????????????", " 50.0") + kNl + "\n";
}

}  // namespace zvl::test
