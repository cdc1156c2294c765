// Whole-file writes of the writer.
#include "writer/nodelist_writer.h"

namespace fdtest {

// Writes a whole file in one call, from bytes or from text: both overloads open an OutputFile,
// write once and close it explicitly.
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes,
               const std::string& kept) {
  OutputFile out(path, kept);
  out.Write(bytes.data(), bytes.size());
  out.Close();
}

void WriteFile(const std::string& path, const std::string& text, const std::string& kept) {
  OutputFile out(path, kept);
  out.Write(text);
  out.Close();
}

}  // namespace fdtest
