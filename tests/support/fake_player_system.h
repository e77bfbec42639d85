// What the stand-in player needs of the system, with a body for each platform.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fake {

// The arguments after the program name, as UTF-8.
std::vector<std::string> Arguments(int argc, char* argv[]);
// Writes all of `text` to standard output (or standard error); false when it cannot.
bool Write(std::string_view text, bool to_error = false);
void SleepMilliseconds(long milliseconds);
std::int64_t OwnProcessId();
// Makes a polite request to end (SIGTERM) ineffective; Windows has no such request.
void IgnoreTerminate();
std::string WorkingFolder();
// The priority the process runs at: "nice:<value>" or "class:<priority class>", the class
// one of idle, below-normal, normal, above-normal, high.
std::string PriorityText();
// "silent" when standard input is open and nothing comes within 100 ms, else "eof" or "data".
std::string InputState();
// Starts another copy of this program with `arguments`, sharing its standard handles;
// returns its process id, or -1.
std::int64_t StartCopy(const std::vector<std::string>& arguments);

}  // namespace fake
