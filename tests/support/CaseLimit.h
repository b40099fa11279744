#pragma once
// The time limit of the running case, as the test entry's watchdog keeps
// it (test_main.cpp, VLM_CASE_TIMEOUT): what waits longer than a case may
// run, such as a child process, keeps within it, so that it can still say
// what it waited for before the watchdog stops the program.

#include <chrono>
#include <optional>

// The limit of one case; nullopt when cases run without one
// (VLM_CASE_TIMEOUT=0).
std::optional<std::chrono::seconds> caseTimeLimit();
// When the watchdog stops the running case; nullopt without a limit or
// outside a case.
std::optional<std::chrono::steady_clock::time_point> caseDeadline();
