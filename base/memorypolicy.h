#pragma once

namespace tekavo {

// How the C library's allocator treats large freed blocks, for the whole process.
//
// The catalogue program holds little for long but needs large blocks for a while (the
// rows read while the search texts and their orders are made, a sort of every key).
// Left to itself the allocator raises its threshold after the first such block and keeps
// later ones in its heap, where they stay resident long after they were freed:
// ReturnLargeBlocksToSystem, called once at the start, makes them go back when freed.
void ReturnLargeBlocksToSystem();

// While one lives, freed memory is kept for reuse instead: writing a PDF or printing
// takes and frees the same large buffers for every page, and giving them back each time
// costs a page fault for every page of memory touched again. When the last one ends the
// policy set at the start holds again, and what was kept goes back.
class KeepFreedMemory
{
public:
    KeepFreedMemory();
    ~KeepFreedMemory();
    KeepFreedMemory(const KeepFreedMemory&) = delete;
    KeepFreedMemory& operator=(const KeepFreedMemory&) = delete;
};

} // namespace tekavo
