/*
 * Prints to stderr the milliseconds since the first call to either function, as "T  12.34 what",
 * for timing startup.
 */
#pragma once
#include <chrono>
#include <cstdio>
inline std::chrono::steady_clock::time_point& StartupZero() { static auto t = std::chrono::steady_clock::now(); return t; }
inline void StartupMark(const char* what) { std::fprintf(stderr, "T %6.2f %s\n", std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - StartupZero()).count(), what); }
