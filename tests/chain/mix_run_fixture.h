#pragma once
// A program state with our zvl2dos beside the program and our mixmaste in a Mix folder that
// knows one remailer with a real key, so RunMixmaster runs the real client.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/state.h"
#include "support/mix_packet_decoder.h"
#include "support/state_fixture.h"

namespace zvl::test {

class MixRunSetup {
 public:
  MixRunSetup() {
    namespace fs = std::filesystem;
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("MIXPATH");
    fs::copy_file(fs::path(ZVL_BIN_DIR) / "zvl2dos", fx.dir / "zvl2dos");
    work = fx.dir / "work";
    mix = fx.dir / "Mix";
    fs::create_directories(work);
    fs::create_directories(mix);
    fs::copy_file(fs::path(ZVL_BIN_DIR) / "mixmaste", mix / "mixmaste");
    static const MixTestKey key = MakeMixTestKey("alpha");
    fx.dir.Write("Mix/type2.lis",
                 key.name + " " + key.address + " " + OsslHex(key.id) + " 2.0.4\r\n");
    fx.dir.Write("Mix/pubring.mix", MixKeyBlock(key, OsslHex(key.id)));
    message = fx.dir.Write("message.txt", "Hello.\r\n").string();
    auto& st = St();
    st.PData[PD::WorkFolder] = work.string();
    st.PData[PD::DosWindowMode] = "0";
    st.Cnf[CnfSec::Remailers][CnfRemailers::MixFolder] = mix.string();
    for (int n : {166, 442}) st.LangText[n] = "T" + std::to_string(n);
  }

  // The files in the work folder, by name.
  std::vector<std::string> WorkFiles() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(work))
      out.push_back(e.path().filename().string());
    return out;
  }

  StateFixture fx;
  std::filesystem::path work, mix;
  std::string message;
};

}  // namespace zvl::test
