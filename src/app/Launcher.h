// What the process entry and the application library agree on.
#pragma once

// The library that holds the Qt application, beside the program.
#ifdef _WIN32
inline constexpr char kApplicationLibrary[] = "orvane.dll";
#else
inline constexpr char kApplicationLibrary[] = "liborvane.so";
#endif

// Runs the application, from its library; the process's exit code.
extern "C" int OrvRunApplication(int argc, char* argv[]);
