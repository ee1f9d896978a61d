// Whether a debugger watches this process.
#pragma once

namespace plimo {

// True when a debugger (or another tracer) is attached to this process; computed
// once, on first use. Any thread.
bool isDebuggerConnected();

}  // namespace plimo
