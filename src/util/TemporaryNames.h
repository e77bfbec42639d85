// The names of the atomic writer's temporaries, shared by its POSIX and Windows bodies.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace orv {

inline constexpr size_t kTempSuffixLength = 6;

// Temporaries are named ".NAME.XXXXXX" beside NAME, as they always were, so that those left by
// earlier runs are recognised too.
bool IsTemporaryOf(std::string_view entry, std::string_view base);

// The six characters of a temporary's name, from six random bytes.
std::string TemporarySuffix(const std::array<unsigned char, kTempSuffixLength>& random);

}  // namespace orv
