#pragma once
// The texts of the upload result codes, as the form shows them.
#include <cstdint>
#include <string>

namespace uploader {

// System errors of the TCP link are reported above this base (base + errno).
inline constexpr int32_t kSystemErrorBase = 10000;

// UTF-8 text of a failed run's code (every code but 0 and 20).
std::string UploadErrorText(int32_t code);

} // namespace uploader
