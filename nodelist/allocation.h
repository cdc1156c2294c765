// Work and object buffers of the library. Every allocation goes through here, so that a test can
// make one fail and see the error the library reports for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace fdn {

// A zeroed buffer of size bytes, or null when memory cannot be had.
std::uint8_t* AllocateBuffer(std::size_t size);
void FreeBuffer(std::uint8_t* buffer);

// Tests: while set, an allocation of size bytes fails when the function returns true.
void SetAllocationFailure(std::function<bool(std::size_t)> shouldFail);

// Whether the rule set by SetAllocationFailure fails an allocation of size bytes now: asked by
// the library's allocations that are not buffers (the page cache's runs and table) before
// they take their memory, so that a test fails them as well.
bool AllocationRefused(std::size_t size);

}  // namespace fdn
