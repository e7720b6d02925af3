#include "memorytuning.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace tekavo {

void ReturnLargeBlocksToSystem()
{
#ifdef __GLIBC__
    // A fixed threshold: blocks from 64 KiB on are mapped on their own and unmapped on
    // free; the heap's free top is still given back from 128 KiB on.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
#endif
}

} // namespace tekavo
