#include "base/memorypolicy.h"

#include <mutex>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace tekavo {

namespace {
std::mutex g_mutex;
bool g_returnLarge = false; // the program asked for large blocks to go back
int g_keepers = 0;

void applyReturnLarge()
{
#ifdef __GLIBC__
    // A fixed threshold: blocks from 64 KiB on are mapped on their own and unmapped on
    // free; the heap's free top is given back from 128 KiB on.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
#endif
}
} // namespace

void ReturnLargeBlocksToSystem()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_returnLarge = true;
    if (g_keepers == 0)
        applyReturnLarge();
}

KeepFreedMemory::KeepFreedMemory()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_keepers++ == 0) {
#ifdef __GLIBC__
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
    }
}

KeepFreedMemory::~KeepFreedMemory()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (--g_keepers == 0 && g_returnLarge) {
        applyReturnLarge();
#ifdef __GLIBC__
        malloc_trim(0);
#endif
    }
}

} // namespace tekavo
