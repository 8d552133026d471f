#pragma once

namespace zvl {

// Run-time state owned by the message book window; part of the one State object (core/state.h).
struct BookWinState {};

}  // namespace zvl
