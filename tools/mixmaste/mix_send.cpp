#include "mix_send.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <istream>
#include <iterator>
#include <ostream>

#include "mix_chain.h"
#include "platform/files.h"

namespace mixmaste {

namespace {

constexpr int kMaxCopies = 10;

bool Number(const std::string& text, int& out) {
  if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  out = std::atoi(text.c_str());
  return true;
}

// A value given in the same argument ("-n3") or as the next one ("-n 3").
bool Value(int argc, char** argv, int& i, std::string& out) {
  std::string arg = argv[i];
  if (arg.size() > 2) return out = arg.substr(2), true;
  if (i + 1 >= argc) return false;
  out = argv[++i];
  return true;
}

struct Setup {
  Config config;
  std::vector<Candidate> candidates;
  ChainRules rules;
};

bool Load(Setup& s, std::string& error) {
  std::vector<Remailer> list;
  std::map<std::string, std::vector<std::string>> ring;
  if (!ReadConfig(ConfigFolder(), s.config, error) ||
      !ReadList(s.config.FilePath("REMAILERLIST", "type2.lis"), list, error) ||
      !ReadKeyRing(s.config.FilePath("PUBRING", "pubring.mix"), ring, error))
    return false;
  s.candidates = Candidates(list, ring);
  s.rules = ReadRules(s.config);
  return true;
}

bool ReadMessage(const Answer& a, std::string& message, std::string& error) {
  if (zvl::ReadFileBytes(a.messagePath, message)) return true;
  error = "cannot read the message file " + a.messagePath;
  return false;
}

bool IsPost(const Answer& a) {
  for (const auto& d : a.destinations)
    if (d.rfind("post:", 0) == 0) return true;
  return false;
}

// Every packet of the message as mail text: for each chunk, its copies.
bool BuildAll(const Setup& s, const Answer& a, const std::string& message, int copies,
              std::vector<std::string>& mails, std::string& error) {
  std::string payload;
  if (!BuildPayload(a.destinations, a.headers, message, payload, error)) return false;
  std::vector<std::string> bodies = CutBodies(payload);
  if (bodies.size() > kMaxChunks) {
    error =
        "the message needs " + std::to_string(bodies.size()) + " packets; at most 255 can be sent";
    return false;
  }
  std::vector<int> plan;
  if (!PlanChain(a.chain, s.candidates, s.rules, IsPost(a), plan, error)) return false;
  const auto days = static_cast<std::uint32_t>(std::time(nullptr) / 86400);
  ExitData exit;
  exit.messageId = RandomString(16);
  exit.chunks = static_cast<int>(bodies.size());
  for (std::size_t c = 0; c < bodies.size(); ++c) {
    exit.chunk = static_cast<int>(c + 1);
    exit.packetId = RandomString(16);
    for (int copy = 0; copy < copies; ++copy) {
      std::vector<int> picked = plan;
      if (!DrawHops(picked, s.candidates, s.rules, error)) return false;
      std::vector<Hop> hops;
      for (int index : picked) hops.push_back(s.candidates[static_cast<std::size_t>(index)].hop);
      std::string packet;
      if (!BuildPacket(hops, bodies[c], exit, days, packet, error)) return false;
      mails.push_back(PacketMail(hops.front().address, packet));
    }
  }
  return true;
}

}  // namespace

bool ParseSendOptions(int argc, char** argv, SendOptions& out) {
  out = SendOptions{};
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i], value;
    if (arg.rfind("-n", 0) == 0) {
      if (!Value(argc, argv, i, value) || !Number(value, out.copies) || out.copies < 1 ||
          out.copies > kMaxCopies)
        return false;
    } else if (arg.rfind("-O", 0) == 0) {
      if (!Value(argc, argv, i, out.base) || out.base.empty()) return false;
    } else {
      return false;
    }
  }
  return !out.base.empty();
}

int Send(const SendOptions& options, std::istream& answerStream, std::ostream& report) {
  std::string text((std::istreambuf_iterator<char>(answerStream)),
                   std::istreambuf_iterator<char>());
  Setup setup;
  Answer answer;
  std::string message, error;
  std::vector<std::string> mails;
  if (!ParseAnswer(text, answer, error) || !Load(setup, error) ||
      !ReadMessage(answer, message, error) ||
      !BuildAll(setup, answer, message, options.copies, mails, error)) {
    report << "mixmaste: " << error << "\n";
    return 1;
  }
  std::vector<std::string> written;
  for (std::size_t i = 0; i < mails.size(); ++i) {
    const std::string path =
        mails.size() == 1 ? options.base : options.base + "." + std::to_string(i + 1);
    if (!zvl::WriteFileAtomic(path, mails[i], &error, 0600)) {
      // Part of a message must not pass for the whole of it.
      std::error_code ec;
      for (const auto& done : written) std::filesystem::remove(done, ec);
      report << "mixmaste: cannot write " << path << ": " << error << "\n";
      return 1;
    }
    written.push_back(path);
  }
  report << "mixmaste: " << mails.size() << (mails.size() == 1 ? " packet" : " packets")
         << " written\n";
  return 0;
}

}  // namespace mixmaste
