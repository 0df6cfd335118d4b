#pragma once
// The addresses the private network namespace holds: the leading block's, and a second
// one for a block with two interfaces. Neither is a loopback address, so the connection
// dialog accepts them.
namespace netns {
constexpr const char* kLeadingBlock = "10.77.0.1";
constexpr const char* kSecondInterface = "10.77.0.2";
} // namespace netns
