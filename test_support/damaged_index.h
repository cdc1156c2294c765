// Damage to a compiled nodelist, for the tests of what its readers do with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "nodelist/bytes.h"
#include "nodelist/layout.h"
#include "test_support/files.h"
#include "writer/nodelist_writer.h"

namespace kestrel_test {

// Gives every page of the NODELIST.FDX at path but its root a count of 0: a search that leaves
// the root meets an empty page.
inline void EmptyAllButTheRootPage(const std::string& path) {
  std::vector<std::uint8_t> bytes = ReadFile(path);
  const std::uint32_t root = fdn::GetLE32(bytes.data() + fdn::kHeaderRootPage);
  for (std::size_t page = 1; (page + 1) * fdn::kNodelistPageSize <= bytes.size(); ++page) {
    if (page != root) bytes[page * fdn::kNodelistPageSize] = 0;
  }
  fdtest::WriteFile(path, bytes);
}

}  // namespace kestrel_test
