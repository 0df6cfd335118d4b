#pragma once
// A time-out for waits that must end on their event, never by running out. CTest stops every
// test after 300 s, long before this passes: a wait that ought to be cut short but is not fails
// the test by its time limit, while a slow machine can only make the event come later.
constexpr int kBeyondTheTestTimeLimitMs = 10 * 60 * 1000;
