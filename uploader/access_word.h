#pragma once
// The loader's access word: sent (with its complement) before the block erases its
// configuration. Kept as a setting so that blocks with another word can be served; the
// value is never shown or logged.
#include <cstdint>

#include "platform/settings_store.h"

namespace uploader {

inline constexpr uint16_t kDefaultAccessWord = 0x5AC3;
inline constexpr const char* kAccessWordSection = "Uploader";
inline constexpr const char* kAccessWordName = "AccessWord";

inline uint16_t accessWord()
{
    const platform::SettingsStore settings;
    return static_cast<uint16_t>(settings.readInteger(kAccessWordSection, kAccessWordName, kDefaultAccessWord));
}

} // namespace uploader
