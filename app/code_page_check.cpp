/*
 * Asks the platform for the upper-case table of the nodelist's code page and uses only whether
 * that succeeds, not the table.
 */
#include "app/code_page_check.h"

#include <cstdint>

#include "app/environment.h"
#include "platform/platform.h"

std::string CodePageRefusal() {
  const char* value = Env("KESTREL_CODEPAGE");
  if (value == nullptr || *value == '\0') return std::string();
  std::uint8_t upper[128];
  if (platform::UpperCaseTableFor(platform::NodelistCodePage(), upper)) return std::string();
  return "KESTREL_CODEPAGE=" + std::string(value) + " is not 437, 850 or 866";
}
