// Environment lookups of the tool (FD, TASK and the names used in path macros).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The value of an environment variable, or null when it is not set. Reads the process
// environment through the platform layer unless a test has installed its own lookup.
const char* Env(const char* name);

// Tests: replaces the lookup; an empty function restores the process environment.
void SetEnvLookup(std::function<const char*(const char*)> lookup);

// The task number from the TASK variable (fdn::ReadTaskNumber): 0 when unset, and 0 with valid
// false when TASK holds something that is not a task number.
std::int16_t TaskFromEnvironment(bool* valid = nullptr);

// The notice for a TASK that is not a task number, without a line end: "TASK=3x is not a task
// number from 0 to 32767: task 0 is used"; empty when TASK is unset or a task number.
std::string TaskNotice();
