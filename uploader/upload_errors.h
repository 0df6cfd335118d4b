#pragma once
// The texts of the upload result codes, as the form shows them.
#include <cstdint>
#include <string>

namespace uploader {

// The result of a run stopped by the user (0 is success; every other code a failure).
inline constexpr int32_t kStoppedByUser = 20;

// System errors of the TCP link are reported above this base (base + errno).
inline constexpr int32_t kSystemErrorBase = 10000;

// UTF-8 text of a failed run's code (every code but 0 and 20).
std::string UploadErrorText(int32_t code);

} // namespace uploader
