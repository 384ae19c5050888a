#pragma once
// How the process's allocator holds memory. A snapshot's parse takes tens of MB in blocks that
// are freed right after it, and the resident size must fall back once they are: blocks of
// 128 KiB and more get pages of their own, given back when freed (left to itself glibc raises
// that bound to the largest block freed so far, after which every later large block stays
// resident after use); the small blocks a snapshot leaves among others on the heap (names and
// sectors, about 100 KiB at 10,000 symbols) stay resident unless the freed pages are handed
// back, which walks the whole heap and so is done only after a snapshot.

namespace tickerloom {

// Sets the bound for blocks with pages of their own; called first thing in main.
void set_allocator_policy();

// Hands the heap's freed pages back to the system; the reader calls it after a snapshot.
void return_freed_pages();

}  // namespace tickerloom
