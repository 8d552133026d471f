#pragma once

namespace zvl {

// Run-time state owned by the configuration dialogs; part of the one State object (core/state.h).
struct ConfigState {};

}  // namespace zvl
