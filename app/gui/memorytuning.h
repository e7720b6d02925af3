#pragma once

namespace tekavo {

// Large blocks that are needed only for a while (the rows read while the search texts
// and their orders are made, a sort of every key) go back to the system when freed.
// The C library otherwise raises its threshold after the first such block and keeps
// later ones in its heap, where they stay resident long after they were freed.
void ReturnLargeBlocksToSystem();

} // namespace tekavo
