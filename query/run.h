// kestrel-query's run: everything but main.
#pragma once

namespace query {

// Runs the command line and returns the exit status.
int Run(int argc, char** argv);

}  // namespace query
