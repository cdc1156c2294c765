// Error reports on the console's error stream.
#pragma once

// The standard error report: text, ": ", the system's text for errorNumber, a line end.
void ReportError(const char* text, int errorNumber);

// A failed read of the configuration file: "Could not read config file ", the path, ": ", the
// system's text for errorNumber, a line end.
void ReportConfigReadError(const char* path, int errorNumber);

// When path begins with a drive letter whose drive is not mapped, one plain line naming the
// environment variable to set; nothing otherwise.
void ShowDriveHint(const char* path);
