#pragma once

namespace zvl {

// Run-time state owned by the remailer chain engine; part of the one State object (core/state.h).
struct ChainState {};

}  // namespace zvl
