#include "tests/sim/device_thread.h"

#include <sys/resource.h>
#include <unistd.h>

namespace zelksim {

void RunAsADevice()
{
    // On Linux the nice value is each thread's own, named by its thread id.
    constexpr int kHighestNice = -20;
    (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kHighestNice);
}

} // namespace zelksim
