// Windows takes paths and texts through its wide (UTF-16) calls; inside the program they are
// UTF-8.
#pragma once

#ifdef _WIN32

#include <string>
#include <string_view>

namespace orv {

// UTF-8 to UTF-16. Bytes that are not UTF-8 (a path from a file written in the ANSI code page
// by an older program) are read in the ANSI code page instead, which is what they then are.
std::wstring Widen(std::string_view text);
// UTF-16 to UTF-8.
std::string Narrow(std::wstring_view text);

}  // namespace orv

#endif  // _WIN32
