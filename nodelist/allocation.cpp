/*
 * Buffers are refused by one shared, replaceable rule before the heap is asked.
 */
#include "nodelist/allocation.h"

#include <new>
#include <utility>

namespace fdn {
namespace {
std::function<bool(std::size_t)>& FailureRule() {
  static std::function<bool(std::size_t)> rule;
  return rule;
}
}  // namespace

// The emptiness test comes first because calling an empty std::function throws.
bool AllocationRefused(std::size_t size) { return FailureRule() && FailureRule()(size); }

std::uint8_t* AllocateBuffer(std::size_t size) {
  if (AllocationRefused(size)) return nullptr;
  // The trailing () zeroes the bytes; without it they are indeterminate.
  return new (std::nothrow) std::uint8_t[size]();
}

void FreeBuffer(std::uint8_t* buffer) { delete[] buffer; }

void SetAllocationFailure(std::function<bool(std::size_t)> shouldFail) {
  FailureRule() = std::move(shouldFail);
}

}  // namespace fdn
