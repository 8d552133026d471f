#pragma once

namespace zvl {

// Run-time state owned by the message book model and queueing; part of the one State object (core/state.h).
struct BookState {};

}  // namespace zvl
