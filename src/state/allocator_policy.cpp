/*
 * Hands both settings straight to glibc and ignores what it returns.
 */
#include "state/allocator_policy.hpp"

#include <malloc.h>

namespace tickerloom {

void set_allocator_policy() { mallopt(M_MMAP_THRESHOLD, 128 * 1024); }

void return_freed_pages() { malloc_trim(0); }

}  // namespace tickerloom
