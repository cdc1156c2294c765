// The code page of the nodelist (KESTREL_CODEPAGE) as the tool takes it: a value the tool does
// not know is refused, as kestrel-query refuses it, rather than taken silently.
#pragma once

#include <string>

// The refusal of a KESTREL_CODEPAGE that is set and names no code page the tool knows, without
// its line ends: "KESTREL_CODEPAGE=1252 is not 437, 850 or 866"; empty when it is unset, empty
// or known.
std::string CodePageRefusal();
