#pragma once

namespace zvl {

// Run-time state owned by the main window, scheduler and mail transport; part of the one State object (core/state.h).
struct MainWinState {};

}  // namespace zvl
