// The report of a nodelist that cannot be opened, shared by every program that opens one.
#pragma once

#include <cstdio>

#include <kestrel/nodelist/nodelist.h>

// After a failed Open of nodelist: "\nError opening nodelist indices." and the line naming the
// failing file and the reason (ShowNodelistError with the last code reported) on out, which is
// then flushed; then on stderr one hint for each unmapped drive among the nodelist path and the
// semaphore path (one when both name the same drive).
void ShowOpenFailure(const FrontDoorNode& nodelist, const char* nodelistPath,
                     const char* semaphorePath, std::FILE* out);
