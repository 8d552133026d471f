#pragma once

namespace zvl {

// Run-time state owned by the remailer statistics browser; part of the one State object (core/state.h).
struct StatsState {};

}  // namespace zvl
