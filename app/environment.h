// Environment lookups of the tool (FD, TASK and the names used in path macros).
#pragma once

#include <cstdint>
#include <functional>

// The value of an environment variable, or null when it is not set. Reads the process
// environment through the platform layer unless a test has installed its own lookup.
const char* Env(const char* name);

// Tests: replaces the lookup; an empty function restores the process environment.
void SetEnvLookup(std::function<const char*(const char*)> lookup);

// The task number from the TASK variable: decimal, low 16 bits; 0 when unset.
std::int16_t TaskFromEnvironment();
