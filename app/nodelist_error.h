// Telling the user about an error of the nodelist library: its code, its meaning in words and
// the file it concerns, with the system's reason where there is one.
#pragma once

#include <cstdint>
#include <cstdio>

#include <kestrel/nodelist/nodelist.h>

// Writes "\nNodelist error N: MEANING" on out, followed by " (PATH: SYSTEM TEXT)" when the code
// concerns a file: the path as the nodelist holds it, and the system's text for fileError
// unless it is 0 (a short read has none). Either part is left out when it is empty.
void ShowNodelistError(std::FILE* out, std::int16_t code, const char* filePath, int fileError);

// The same for a code the nodelist reported, with the file that ErrorFile names for it now.
void ShowNodelistError(std::FILE* out, const FrontDoorNode& nodelist, std::int16_t code);
