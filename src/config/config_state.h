#pragma once
#include <map>
#include <string>

namespace zvl {

class ConfigFrame;

// Run-time state owned by the configuration dialogs; part of the one State object (core/state.h).
struct ConfigState {
  // The open configuration dialogs by form name ("frmCfRet"), one each; a frame enters itself
  // here while it exists.
  std::map<std::string, ConfigFrame*> OpenDialogs;
};

}  // namespace zvl
