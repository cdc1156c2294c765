// Failures of the modern layer described for a caller's message.
#include <utility>

#include <kestrel/nodelist/kestrel.h>
#include "platform/platform.h"

namespace kestrel {

// Builds an Error from a library code, adding path and last system error when the classic object
// has a file for it, and words it as the text a Failure carries.
Error Error::Of(const FrontDoorNode& nodelist, std::int16_t code) {
  Error error;
  error.code = code;
  error.meaning = FrontDoorNode::ErrorMeaning(code);
  if (const FDNFile* file = nodelist.ErrorFile(code); file != nullptr) {
    error.file = file->path;
    error.systemError = file->lastError;
  }
  return error;
}

std::string Error::Message() const {
  if (file.empty()) return meaning;
  if (systemError == 0) return meaning + " (" + file + ")";
  return meaning + " (" + file + ": " + platform::ErrorText(systemError) + ")";
}

// The base is initialised before error_, so Message() reads error before it is moved from.
Failure::Failure(Error error) : std::runtime_error(error.Message()), error_(std::move(error)) {}

}  // namespace kestrel
