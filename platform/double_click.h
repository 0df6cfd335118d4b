#pragma once
// Double clicks as the window system pairs them: in the window that took the first press.

namespace platform {

// Qt pairs two presses into a double click by time and distance alone, whatever window each
// went to: the second press of a double click on a button that closes its dialog reaches the
// window below as a double click. From the call on, a double click whose first press went to
// another window (or to one since closed) arrives as the single press it is, in every window
// of the application. Called once the application object exists; later calls do nothing.
void installDoubleClickFilter();

} // namespace platform
