#pragma once

namespace zvl {

// Run-time state owned by the nym accounts and reply blocks; part of the one State object (core/state.h).
struct NymState {};

}  // namespace zvl
