#include "state/allocator_policy.hpp"

#include <malloc.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>

namespace tickerloom {
namespace allocator_policy_test {

// A block of size from the allocator, written to so that it cannot be optimised away.
void* touched_block(std::size_t size) {
  void* block = std::malloc(size);
  static_cast<volatile char*>(block)[size - 1] = 1;
  return block;
}

// Left to itself, glibc raises its bound for blocks with pages of their own to the largest such
// block freed (a snapshot's parse); a block below that bound would then come from the heap
// and stay resident after use.
TEST(AllocatorPolicy, LargeBlocksKeepPagesOfTheirOwnAfterAHugeOneWasFreed) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer's allocator replaces glibc's, whose figures this reads";
#else
  set_allocator_policy();
  std::free(touched_block(16u << 20));
  const std::size_t before = mallinfo2().hblks;
  void* large = touched_block(1u << 20);
  const std::size_t during = mallinfo2().hblks;
  std::free(large);
  EXPECT_EQ(during, before + 1) << "a 1 MiB block came from the heap";
  EXPECT_EQ(mallinfo2().hblks, before) << "its pages were not given back when freed";
#endif
}

}  // namespace allocator_policy_test
}  // namespace tickerloom
