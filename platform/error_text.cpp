// The system's texts for error numbers.
#include <cstring>

#include "platform/platform.h"

namespace platform {

const char* ErrorText(int errorNumber) {
  static const char kUnknown[] = "Unknown error";
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 32))
  const char* text = strerrordesc_np(errorNumber);
  return text != nullptr ? text : kUnknown;
#else
  const char* text = std::strerror(errorNumber);
  // The length leaves out the NUL, so only the first 13 characters are compared and a text such as
  // "Unknown error 100000" comes back without its number.
  if (text == nullptr || std::strncmp(text, kUnknown, sizeof kUnknown - 1) == 0) return kUnknown;
  return text;
#endif
}

}  // namespace platform
