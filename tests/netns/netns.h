#pragma once
// A private network namespace for the tests that talk TCP on fixed ports: the program
// re-executes itself under `unshare -rn`, brings loopback up there and adds the addresses
// it asks for, so a server can bind the real Modbus port on an address the product
// accepts without touching the host's network or other tests running beside it.
#include <string>
#include <vector>

namespace netns {

// Call first in main(), before any thread exists (a threaded process cannot enter a new
// user namespace). Outside the namespace it does not return when the re-execution works;
// inside it prepares loopback and each address (IPv4, added as a /32). Returns empty when
// the program now runs in a prepared namespace, else why it does not.
std::string enter(int argc, char** argv, const std::vector<std::string>& addresses);

// The result of enter(): empty when the namespace is ready.
const std::string& failure();

// Loopback up and each address added, in the calling process's namespace; empty or why not.
std::string prepare(const std::vector<std::string>& addresses);

} // namespace netns
