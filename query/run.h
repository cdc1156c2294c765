// kestrel-query's run: everything but main.
#pragma once

namespace query {

// Runs the command line and returns the exit status. The answer on standard output is flushed
// and checked (status 3 when it could not be written); standard output stays open, so that a
// program may run one command line after another in its process.
int Run(int argc, char** argv);

// Run, then the close of standard output checked as well: the program's last step. Where the end
// of a process closes the files it reads (platform/process_end.h), a run that opened the nodelist
// deletes its task lock file after that close and ends the process itself with the exit status
// (no destructors run; the nodelist's files go with the process); otherwise it returns the status.
int RunAndClose(int argc, char** argv);

}  // namespace query
