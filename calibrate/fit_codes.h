#pragma once
// Result codes shared by every fitter, solver and method of the library.
#include <new>

namespace clbr {

inline constexpr int kFitOk = 0;
inline constexpr int kFitInvalid = -1;
inline constexpr int kFitNoMemory = -2;
inline constexpr int kFitNoSolution = -3;

// The work arrays are the only allocations: running out of memory becomes the -2 code
// instead of unwinding through the C interface.
template <typename F>
int guardMemory(F&& work)
{
    try {
        return work();
    } catch (const std::bad_alloc&) {
        return kFitNoMemory;
    }
}

} // namespace clbr
