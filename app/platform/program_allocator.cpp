// Settings of tcmalloc for a program that links it (brovana_use_program_allocator): compiled
// into the program itself, so that they apply before main runs.
#include <cstddef>
#include <gperftools/malloc_extension_c.h>

namespace {

// Freed blocks that a thread keeps for reuse, for all threads together. The default (32 MiB) is
// smaller than one report over a large outlet frees, so that blocks went back to the shared
// lists and were carved out of fresh spans again on the next run.
constexpr std::size_t threadCacheBytes = std::size_t(64) << 20;

const bool configured =
    MallocExtension_SetNumericProperty("tcmalloc.max_total_thread_cache_bytes", threadCacheBytes);

} // namespace
