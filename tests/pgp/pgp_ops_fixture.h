#pragma once
// A program state for the PGP operations on both back ends: the shared GnuPG keys, a work
// folder, our zvl2dos beside the "program" and our pgp on PATH.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

#include "core/state.h"
#include "pgp/key_list.h"
#include "test_spgp_keys.h"

namespace zvl::test {

// The two PGP back ends the operations run through, as a test parameter.
enum class PgpBackEnd { Library, Program };
inline const char* BackEndName(PgpBackEnd b) {
  return b == PgpBackEnd::Program ? "Program" : "Library";
}
inline void PrintTo(PgpBackEnd b, std::ostream* os) { *os << BackEndName(b); }

class PgpOpsTest : public ::testing::Test {
 protected:
  PgpOpsTest() {
    namespace fs = std::filesystem;
    static bool prepared = false;
    if (!prepared) {
      // The remote home checks Alice's signatures.
      keys.home->GivePublicKeyTo(keys.alice, *keys.remote);
      keys.home->Activate();
      std::string path = std::string(ZVL_BIN_DIR) + ":" + std::getenv("PATH");
      ::setenv("PATH", path.c_str(), 1);
      prepared = true;
    }
    ::unsetenv("PGPPATH");
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    work = fx.dir.path() / "work";
    fs::create_directory(work);
    fs::permissions(work, fs::perms::owner_all);
    fs::create_symlink(fs::path(ZVL_BIN_DIR) / "zvl2dos", fx.dir.path() / "zvl2dos");
    auto& st = St();
    st.PData[PD::WorkFolder] = work.string();
    st.Cnf[CnfSec::Global][CnfGlobal::WorkFolder] = work.string();  // what PData 10 is copied from
    st.PData[PD::DosWindowMode] = "0";
    for (int n : {0,   1,   4,   6,   21,  22,  66,  68,  69,  141, 142, 160, 161,
                  164, 194, 324, 326, 327, 328, 330, 331, 332, 334, 442, 475})
      st.LangText[n] = "T" + std::to_string(n);
    fx.ui.onDosError = [this](const std::string& tag, const std::string& message) {
      dosErrors.push_back(message);
      dosErrorTag = tag;
    };
  }

  // PData 12: "0" our pgp program, "1" the PGP library layer; the key list is read anew.
  void UseBackEnd(PgpBackEnd backEnd) {
    St().PData[PD::PgpBackEnd] = backEnd == PgpBackEnd::Program ? "0" : "1";
    LoadKeyList();
  }

  std::string Plain(const std::string& name, const std::string& text = "Meet at noon.\r\n") {
    return fx.dir.Write(name, text).string();
  }

  PgpKeys& keys = Keys();
  StateFixture fx;
  std::filesystem::path work;
  std::vector<std::string> dosErrors;
  std::string dosErrorTag;
};

}  // namespace zvl::test
