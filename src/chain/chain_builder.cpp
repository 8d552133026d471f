/*
 * Turns a message file into the packet for a remailer chain by passing one current file from step
 * to step. BuildRemailerChain fills in defaults and picks the route: BuildCpunkChain loops from
 * the last hop to the first, checking each hop and wrapping the file in its layer, while
 * BuildMixChain plans all hops, pads the message and runs the client once. ChainBuild carries the
 * input, the preview switch, the limits and the error text through all steps. Each step that
 * replaces or gives up a file deletes it, and an empty file name returned means that the build has
 * stopped.
 */
#include "chain/chain_builder.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include "book/hop_preview_request.h"
#include "chain/cpunk_hop.h"
#include "chain/hop_check.h"
#include "chain/mix_run.h"
#include "chain/padding.h"
#include "chain/text_helpers.h"
#include "core/language.h"
#include "core/message_box.h"
#include "core/text_basics.h"
#include "core/util.h"
#include "pgp/mix_list.h"
#include "pgp/remailer_directory.h"

namespace zvl {

namespace fs = std::filesystem;

namespace {

// Asks the layer writer to keep the unencrypted layer (any text that is not empty would do).
constexpr char kKeepPlain[] = "XXXX____.tmj";

// A file that cannot be measured counts as 0 bytes instead of throwing.
long long FileSize(const std::string& path) {
  std::error_code ec;
  auto size = fs::file_size(path, ec);
  return ec ? 0 : static_cast<long long>(size);
}

// Failure to delete is ignored, and an empty name is allowed so that callers need not test for a
// file that was not kept.
void RemoveIfNamed(const std::string& path) {
  std::error_code ec;
  if (!path.empty()) fs::remove(path, ec);
}

void ShowProgress(ChainProgress* window, const std::string& text, bool clearFirst) {
  if (window == nullptr || !window->HasStatus()) return;
  // The empty text is painted before the new one, so the label visibly changes even between
  // similar stages.
  if (clearFirst) {
    window->SetStatus("");
    window->Refresh();
  }
  window->SetStatus(text);
  window->Refresh();
}

// Shows one stage; the answer: 0 Next, 1 Finish, 2 Cancel (also without a preview window).
int Preview(ChainBuild& b, const HopPreviewRequest& request) {
  const int answer = St().book.hopPreview->Show(request);
  if (b.window != nullptr) {
    b.window->BusyPointer();
    b.window->Refresh();
  }
  return answer;
}

// The size question before a remailer's limit is passed; true to go on.
bool SizeAccepted(const std::string& name, long long size, long sizeLimit) {
  // A limit of 0 means no limit, and a size equal to the limit passes: with a limit of 100000, the
  // question comes from 100001 on. With the warnings setting off, nothing is asked.
  if (SafeVal(St().Cnf[CnfSec::Books][CnfBooks::CapabilityWarnings]) != 1 || sizeLimit == 0 ||
      size <= sizeLimit)
    return true;
  const std::string text = Lang(LangId::MessageMayTooLargeRemailer) + " " + name + "\r\r" +
                           Lang(LangId::Size) + ": " + std::to_string(size) + "\r" +
                           Lang(LangId::SizeLimit) + ": " + std::to_string(sizeLimit);
  return MsgBox(text, mb::OKCancel | mb::Information, Lang(LangId::RemailerCapabilityWarning)) !=
         mb::Cancel;
}

// Ends a build with no failure to report. The error text is emptied so that the caller can tell
// this from a failed layer, and the empty result can be returned straight on.
std::string Abandon(ChainBuild& b, const std::string& current) {
  RemoveIfNamed(current);
  b.errorText.clear();
  return {};
}

// The "To" line of a layer summary (without its leading tab).
std::string ToLine(const RemailerInfo& r, int typeCode) {
  const std::string name = r.name.empty() ? std::string() : " (" + r.name + ")";
  if (typeCode == chaintype::NymServer)
    return "To: [" + Lang(LangId::UnencryptedHop) + " " + r.address + name + "]" + kCrLf;
  return "To: " + r.address + name + kCrLf;
}

// Every line break is followed by two tabs to keep the lines indented. When the directives end
// with a line break, that last pair of tabs already indents the "##" line.
std::string LayerSummary(const std::string& toLine, const std::string& directives,
                         const std::string& extraHeaders) {
  std::string s = "\t" + toLine + "\t\t" + ReplaceAll(directives, kCrLf, "\r\n\t\t");
  if (!extraHeaders.empty())
    s += std::string("##") + kCrLf + "\t\t" + ReplaceAll(extraHeaders, kCrLf, "\r\n\t\t");
  return s;
}

// The working data of one loop pass: CheckCpunkHop fills `checked`, which WrapCpunkHop needs, and
// WrapCpunkHop fills `remailer`, whose address becomes `next` for the hop before it.
struct CpunkHop {
  int index = 0, typeCode = 0;
  std::string next;  // the address of the hop after this one
  HopCheckResult checked;
  RemailerInfo remailer;
};

bool CheckCpunkHop(ChainBuild& b, CpunkHop& h) {
  const int i = h.index;
  HopCheckRequest q;
  q.hop = b.hops[static_cast<std::size_t>(i)];
  q.directives = b.directives[static_cast<std::size_t>(i)];
  q.chainType = h.typeCode;
  q.hopNumber = i + 1;
  q.nextHop = h.next;
  // Only the last hop delivers the message, so only its check gets the final destination.
  q.finalDestination = i == b.hopCount - 1 ? b.destination : std::string();
  q.warnings = b.warnings;
  q.blockNumber = b.blockNumber;
  // 0 turns the place check off, 2 marks the last hop and 1 any earlier one; a chain of a single
  // hop gives 2.
  q.positionCode = !b.mixCheck ? 0 : i == b.hopCount - 1 ? 2 : 1;
  return CheckHop(q, h.checked, b.limits);
}

// Wraps `current` in hop h's layer; returns the new current file, or empty (with the build
// abandoned, every file of it deleted).
std::string WrapCpunkHop(ChainBuild& b, CpunkHop& h, const std::string& current) {
  const int i = h.index;
  const std::string& hop = b.hops[static_cast<std::size_t>(i)];
  // The lookup gets a copy, so the hop text shown in the preview and in the error message stays as
  // entered.
  std::string search = hop;
  FindRemailer(search, h.typeCode, h.remailer);
  if (h.remailer.address.empty()) {
    // "random" or a leftover "auto": the directory gives no address to wrap for.
    RemoveIfNamed(current);
    b.errorText = Trim(hop) + " " + Lang(LangId::NotInRemailerList);
    return {};
  }
  const std::string extra = i == b.hopCount - 1 ? b.headers : std::string();
  const std::string toLine = ToLine(h.remailer, h.typeCode);
  // Put in front because the loop runs backwards; the finished summary thus begins with the first
  // hop.
  b.summary = LayerSummary(toLine, h.checked.directives, extra) + kCrLf + b.summary;
  // Goes in as a mere request and comes back as the name of the unencrypted layer's file, which
  // the preview then shows. Without a preview it is empty and no such file is asked for.
  std::string keepPlain = b.preview ? kKeepPlain : "";
  const std::string layer = BuildCpunkHop(current, h.remailer.address, h.checked.directives, extra,
                                          h.typeCode == 0 ? 1 : 0, h.checked.padding, b.errorText,
                                          b.folder, keepPlain, b.blockNumber != 0 ? 1 : 0);
  if (layer.empty()) {
    RemoveIfNamed(current);
    return {};
  }
  // The padding is in units of 1024 bytes. With padding 2 and a current file of 3000 bytes the
  // estimate is 2048 + 3000 = 5048; a larger finished layer replaces it. The current file must be
  // measured before it is deleted below.
  long long estimate = std::llround(SafeVal(h.checked.padding) * 1024) + FileSize(current);
  estimate = std::max(estimate, FileSize(layer));
  RemoveIfNamed(current);
  // If both names are the same file, deleting the kept one would delete the layer itself, so it is
  // then treated as not kept.
  const std::string kept = keepPlain != layer ? keepPlain : std::string();
  // Another 1024 bytes are added as a margin: an estimate of 5048 is tested as 6072.
  if (!SizeAccepted(h.remailer.name, estimate + 1024, h.checked.sizeLimit)) {
    RemoveIfNamed(kept);
    return Abandon(b, layer);
  }
  if (b.preview) {
    const std::string stage = std::to_string(b.hopCount - i) + "/" + std::to_string(b.hopCount);
    HopPreviewRequest r;
    r.stageTitle = Lang(LangId::Stage) + " " + stage;
    r.statusText = stage + "   " + b.statusText;
    r.hopText = hop + kCrLf;
    r.kind = h.typeCode;
    r.headerText = toLine;
    r.bodyFile = keepPlain;
    const int answer = Preview(b, r);
    RemoveIfNamed(kept);
    if (answer == -1 || answer == 2) return Abandon(b, layer);
    // Finish stops the preview for the remaining hops too, since the switch lives in the build.
    if (answer == 1) b.preview = false;
  }
  return layer;
}

// Each layer encloses what the following remailer is to receive, so the last hop must be wrapped
// first. Progress counts layers and not hop positions: in a chain of three, the last hop shows as
// 1/3.
std::string BuildCpunkChain(ChainBuild& b) {
  b.summary.clear();
  std::string current = b.messageFile, next;
  bool applied = false;
  for (int i = b.hopCount - 1; i >= 0; --i) {
    ShowProgress(b.window,
                 Lang(LangId::BuildingRemailerLayer) + " " + std::to_string(b.hopCount - i) + "/" +
                     std::to_string(b.hopCount) + "..." + b.statusText,
                 true);
    CpunkHop h;
    h.index = i;
    // Only the first hop of a reply block is the nym server; it is the last one the loop reaches.
    h.typeCode = i == 0 && b.blockNumber != 0 ? chaintype::NymServer : chaintype::Cypherpunk;
    h.next = next;
    if (!CheckCpunkHop(b, h)) return Abandon(b, current);
    // Gathered over all hops and written back after the loop, so the result does not depend on
    // what the last check left in the record.
    if (b.limits.applied) applied = true;
    current = WrapCpunkHop(b, h, current);
    // WrapCpunkHop has already deleted the files and set the error text, so Abandon must not be
    // called here: it would erase the reason.
    if (current.empty()) return {};
    next = h.remailer.address;
  }
  b.limits.applied = applied;
  return current;
}

// A short list stands for empty entries, as the callers' fixed tables did.
void FitLists(ChainBuild& b) {
  // A negative count is taken as 0. The lists only grow, so surplus entries stay and indexing up
  // to hopCount is valid.
  const auto count = static_cast<std::size_t>(std::max(b.hopCount, 0));
  if (b.hops.size() < count) b.hops.resize(count);
  if (b.directives.size() < count) b.directives.resize(count);
}

bool IsRandom(const std::string& hop) { return Lower(Trim(hop)) == "random"; }

bool AppendPadding(const std::string& file, const std::string& paddingText) {
  if (SafeVal(paddingText) == 0) return true;
  std::ofstream out(file, std::ios::binary | std::ios::app);
  WriteGarbagePadding(out, paddingText);
  // Closing flushes the buffer, so a write that fails only then, as on a full disk, still shows in
  // the result.
  out.close();
  return out.good();
}

// The padding is appended to the message file before the size question, so the file size already
// includes it. The message file is deleted on every way out.
std::string BuildMixChain(ChainBuild& b) {
  ShowProgress(b.window, Lang(LangId::RunningMixmaster) + b.statusText, false);
  MixChainPlan last;
  if (!PlanMixmasterChain(b, last)) return Abandon(b, b.messageFile);
  if (!AppendPadding(b.messageFile, last.checked.padding)) {
    RemoveIfNamed(b.messageFile);
    b.errorText = Lang(LangId::MixmasterCouldNotBuildMessage);
    return {};
  }
  if (!SizeAccepted(last.name, FileSize(b.messageFile) + 1024, last.checked.sizeLimit))
    return Abandon(b, b.messageFile);
  if (b.preview) {
    HopPreviewRequest r;
    r.stageTitle = Lang(LangId::Stage) + " " + Lang(LangId::MixmasterStage);
    r.statusText = Lang(LangId::MixmasterStage) + "   " + b.statusText;
    r.hopText = last.hopList;
    r.kind = chaintype::Mixmaster;
    // A destination containing "post:" in any case brings its own line and gets no "To: " in
    // front.
    r.headerText = (chaintext::ContainsNoCase(b.destination, "post:") ? "" : "To: ") +
                   b.destination + kCrLf + b.headers + last.checked.directives;
    r.bodyFile = b.messageFile;
    const int answer = Preview(b, r);
    if (answer == -1 || answer == 2) return Abandon(b, b.messageFile);
    // Nothing is left to preview in this chain, but the cleared switch tells the caller that the
    // user chose Finish.
    if (answer == 1) b.preview = false;
  }
  const std::string result =
      RunMixmaster(b.messageFile, b.destination, b.headers + last.checked.directives,
                   last.chainText, b.folder, b.errorText, b.copies);
  RemoveIfNamed(b.messageFile);
  return result;
}

}  // namespace

// Texts are appended to the plan, so it must come in empty. The lists are fitted here as well
// because this function can be called without BuildRemailerChain. On failure the plan may be
// partly filled.
bool PlanMixmasterChain(ChainBuild& b, MixChainPlan& plan) {
  FitLists(b);
  for (int i = 0; i < b.hopCount; ++i) {
    const std::string& hop = b.hops[static_cast<std::size_t>(i)];
    const bool isLast = i == b.hopCount - 1;
    int n = 0;
    if (!IsRandom(hop)) {
      std::string identifier = Trim(hop);
      MixRemailer mix;
      if (!identifier.empty()) n = FindMixRemailer(identifier, mix);
      HopCheckRequest q;
      q.hop = hop;
      q.directives = isLast ? b.directives[static_cast<std::size_t>(i)] : std::string();
      q.chainType = chaintype::Mixmaster;
      q.hopNumber = i + 1;
      q.nextHop = isLast ? std::string() : b.hops[static_cast<std::size_t>(i + 1)];
      q.finalDestination = isLast ? b.destination : std::string();
      q.warnings = b.warnings;
      HopCheckResult checked;
      // A 0 in the chain text means a random hop, so a named hop that has no number must stop the
      // plan; otherwise a random remailer would take its place.
      if (!CheckHop(q, checked, b.limits) || n == 0) return false;
      plan.checked = checked;
      plan.name = mix.name.empty() ? Trim(hop) : mix.name;
    }
    // A random hop followed by the remailer numbered 5 gives "0" and "5", each on its own CR LF
    // line.
    plan.chainText += std::to_string(n) + kCrLf;
    plan.hopList += hop + kCrLf;
  }
  return true;
}

std::string BuildRemailerChain(ChainBuild& build) {
  FitLists(build);
  // The default is written into the build itself, so the caller finds the folder used there
  // afterwards.
  if (build.folder.empty()) build.folder = St().PData[PD::WorkFolder];
  return build.chainType == chaintype::Mixmaster ? BuildMixChain(build) : BuildCpunkChain(build);
}

}  // namespace zvl
