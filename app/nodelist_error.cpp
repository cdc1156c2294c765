/*
 * Prints a nodelist error after a line feed, with the file and the system's reason as far as
 * known; one overload looks both up for the other.
 */
#include "app/nodelist_error.h"

#include "platform/platform.h"

void ShowNodelistError(std::FILE* out, std::int16_t code, const char* filePath, int fileError) {
  std::fprintf(out, "\nNodelist error %d: %s", static_cast<int>(code),
               FrontDoorNode::ErrorMeaning(code));
  // A null or empty path counts as unnamed, so a nonzero fileError then stands alone in the
  // brackets.
  const bool named = filePath != nullptr && filePath[0] != '\0';
  if (named && fileError != 0) {
    std::fprintf(out, " (%s: %s)", filePath, platform::ErrorText(fileError));
  } else if (named) {
    std::fprintf(out, " (%s)", filePath);
  } else if (fileError != 0) {
    std::fprintf(out, " (%s)", platform::ErrorText(fileError));
  }
}

void ShowNodelistError(std::FILE* out, const FrontDoorNode& nodelist, std::int16_t code) {
  const FDNFile* file = nodelist.ErrorFile(code);
  // Null and 0 make the other overload leave the brackets out.
  if (file == nullptr) {
    ShowNodelistError(out, code, nullptr, 0);
    return;
  }
  ShowNodelistError(out, code, file->path, file->lastError);
}
