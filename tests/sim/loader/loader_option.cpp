/*
 * Finds the first --loader argument, sets the port to kLoaderPort or the number after it, and
 * removes both from argv; returns 1, 0 when absent, or -1 with an error for a bad port.
 */
#include "tests/sim/loader/loader_servers.h"

#include <cstdlib>
#include <cstring>

namespace zelksim {

int takeLoaderOption(int& argc, char** argv, uint16_t* port, std::string* error)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--loader") != 0)
            continue;
        int taken = 1;
        *port = kLoaderPort;
        // A following argument starting with '-' is another option, so the default port stays.
        if (i + 1 < argc && argv[i + 1][0] != '-') {
            char* end = nullptr;
            const long value = std::strtol(argv[i + 1], &end, 10);
            if (*end != '\0' || value < 0 || value > 65535) {
                *error = std::string("--loader: not a port: ") + argv[i + 1];
                return -1;
            }
            *port = uint16_t(value);
            taken = 2;
        }
        for (int j = i; j + taken < argc; ++j)
            argv[j] = argv[j + taken];
        argc -= taken;
        return 1;
    }
    return 0;
}

} // namespace zelksim
