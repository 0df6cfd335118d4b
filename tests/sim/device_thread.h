#pragma once
// The simulator's front ends play a block, which answers in its own time whatever loads the
// computer the master runs on.

namespace zelksim {

// Gives the calling thread the largest share of the processor the system allows it (the
// highest priority of the ordinary scheduler: a lower nice value, never a real-time class), so
// that a loaded machine delays the simulated block's answers as little as it can. Where that is
// not allowed (an ordinary user, a user namespace), the thread runs as the rest do.
void RunAsADevice();

} // namespace zelksim
