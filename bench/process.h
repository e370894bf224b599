#pragma once

// What the benchmarks read of a process they started, from /proc, and their clock.

#include <chrono>
#include <string>
#include <sys/types.h>

namespace bench {

using Clock = std::chrono::steady_clock;

// Milliseconds since `start`.
double msSince(Clock::time_point start);

// A whole file, or nothing where it cannot be read.
std::string readFile(const std::string& path);

// The number after "name:" in a text such as /proc/PID/status, or -1.
long field(const std::string& text, const std::string& name);

// The CPU time the process has had, in the kernel's ticks: user and system.
long cpuTicks(pid_t pid);

// A file's size in bytes, or -1.
long fileSize(const std::string& path);

}  // namespace bench
