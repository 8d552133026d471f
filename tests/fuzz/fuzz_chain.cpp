// The chain engine over a fuzzed remailer directory. The input's lines up to a line "--" are
// the capability lines (RString) and also the Mixmaster list; up to the next "--" the
// statistics rows (alternately Cypherpunk and Mixmaster); up to the next "--" the broken-chain
// text PData(42); the rest is one hop's directive text. CheckHop runs on the first two list
// lines, silent and asking (every question cancelled), for each chain type; ResolveChain
// resolves a chain of AUTO hops around them and lists the candidates. The hop text helpers
// get every line.
#include <fstream>

#include "chain/chain_resolve.h"
#include "chain/hop_check.h"
#include "chain/hop_text.h"
#include "core/state.h"
#include "fuzz_support.h"
#include "platform/scripted_random.h"

namespace {

std::vector<std::vector<std::string>> Sections(const std::vector<std::string>& lines) {
  std::vector<std::vector<std::string>> parts(4);
  std::size_t p = 0;
  for (const auto& l : lines) {
    if (l == "--" && p < 3) {
      ++p;
      continue;
    }
    parts[p].push_back(l);
  }
  return parts;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

void FillDirectory(const std::vector<std::vector<std::string>>& parts) {
  auto& s = zvl::St();
  for (std::size_t i = 0; i < parts[0].size() && i < s.RString.size(); ++i)
    s.RString[i] = parts[0][i];
  for (std::size_t i = 0; i < parts[1].size() && i / 2 < s.RemStats[0].size(); ++i)
    s.RemStats[i % 2][i / 2] = parts[1][i];
  s.PData[zvl::PD::BrokenChains] = Joined(parts[2]);
  zvl::fuzz::WriteScratch("type2.lis", Joined(parts[0]));
  s.Cnf[zvl::CnfSec::Remailers][zvl::CnfRemailers::MixFolder] = zvl::fuzz::Scratch().string();
  s.Cnf[zvl::CnfSec::Remailers][zvl::CnfRemailers::MixListFile] = "type2.lis";
  s.Cnf[zvl::CnfSec::Remailers][zvl::CnfRemailers::HistoryCheck] =
      s.Cnf[zvl::CnfSec::Books][zvl::CnfBooks::CapabilityWarnings] =
          s.Cnf[zvl::CnfSec::Books][zvl::CnfBooks::StatsWarnings] =
              s.Cnf[zvl::CnfSec::Books][zvl::CnfBooks::MiddlemanWarning] = "1";
  s.Cnf[zvl::CnfSec::Remailers][zvl::CnfRemailers::CpunkMinReliability] = "50";
  s.Cnf[zvl::CnfSec::Remailers][zvl::CnfRemailers::CpunkMaxLatency] = "2:00";
  s.Cnf[zvl::CnfSec::Remailers][zvl::CnfRemailers::CpunkMinDistance] = "1";
  s.Cnf[zvl::CnfSec::Remailers][zvl::CnfRemailers::ExemptionEffect] = "3";
  s.Cnf[zvl::CnfSec::Remailers][zvl::CnfRemailers::ExemptionList] =
      s.Cnf[zvl::CnfSec::Remailers][zvl::CnfRemailers::NeverChosen] =
          parts[0].empty() ? "" : parts[0][0] + "\r\n";
}

void TextHelpers(const std::vector<std::string>& lines, const std::string& directives) {
  std::string headers = directives;
  for (const auto& l : lines) {
    (void)zvl::FormatHopLine(l, directives, false);
    zvl::SetHeaderLine(headers, l);
    (void)zvl::NormalizeCaps(l, 0);
    (void)zvl::NormalizeCaps(l, 1);
    (void)zvl::CapabilityLetters(l);
    std::string t = l;
    (void)zvl::ParseLatency(t);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zvl::fuzz::FreshState();
  zvl::ScriptedRandom draws;
  draws.units = {0.3, 0.7, 0.1, 0.9};
  zvl::ScopedRandomSource use(draws);
  auto lines = zvl::fuzz::Lines(zvl::fuzz::Bytes(data, size));
  auto parts = Sections(lines);
  FillDirectory(parts);
  std::string directives = Joined(parts[3]);
  TextHelpers(lines, directives);

  std::string first = parts[0].size() > 0 ? parts[0][0] : "auto";
  std::string second = parts[0].size() > 1 ? parts[0][1] : "";
  for (int chainType : {0, 1, 2}) {
    for (bool silent : {true, false}) {
      zvl::HopCheckRequest q;
      q.hop = first;
      q.directives = directives;
      q.chainType = chainType;
      q.hopNumber = 1;
      q.nextHop = second;
      q.finalDestination = parts[3].empty() ? "" : parts[3][0];
      q.silent = silent;
      q.warnings = !silent;
      q.positionCode = chainType == 1 ? 2 : 0;
      zvl::HopCheckResult out;
      zvl::HopLimitRecord limits;
      limits.enabled = true;
      limits.size = "10";
      limits.hoursFromNow = "24";
      (void)zvl::CheckHop(q, out, limits);
    }
  }
  for (int chainType : {0, 1}) {
    std::vector<std::string> hops = {"auto", first, "AUTO"};
    std::vector<std::string> dirs = {directives, directives, directives};
    zvl::ChainResolveRequest r;
    r.hopCount = 3;
    r.chainType = chainType;
    r.destination = parts[3].empty() ? "x@y.z" : parts[3][0];
    r.messageSize = 1000;
    r.limitsEnabled = true;
    r.mixCheck = chainType == 0;
    int result = zvl::ResolveChain(hops, dirs, r);
    if (result != -1 && (result < 1 || result > 3))
      zvl::fuzz::Fail("ResolveChain result out of range");
    r.hopCount = 0;
    (void)zvl::ResolveChain(hops, dirs, r);
  }
  return 0;
}
