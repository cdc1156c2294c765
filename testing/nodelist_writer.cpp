// (stub: being written)
#include "testing/nodelist_writer.h"
