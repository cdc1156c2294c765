// The export's one nodelist object, in a file of its own so that a program that shares the
// nodelist-finding code of this library does not get it too.
#include "app/globals.h"

WatchedNodelist gNodelist;
