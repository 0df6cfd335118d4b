#pragma once
// Starting a process from a command line without a shell (shared by the process and
// console starters).
#include "common/extwin32.h"

namespace common {

// Where the child's standard input and output go; -1 keeps the caller's.
struct SpawnStreams {
    int input = -1;
    int output = -1;
};

// Starts the process and opens its pidfd; false with errno set on failure.
bool spawnProcess(const QString& commandLine, const QString& folder, const SpawnStreams& streams,
                  TProcessInformation& info);

} // namespace common
