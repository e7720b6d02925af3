#pragma once

#include "store/store.h"
#include "store/storeerror.h"

namespace tekavo {

// While one of these lives, the store does not wait for another program's lock: a read
// that meets one fails at once with a busy error. Grids, detail strips and the view
// reads that follow typing and clicks use it, so that a catalogue locked on another
// computer never freezes the window; commands that write keep waiting as usual.
class NoWaitReads
{
public:
    // What the store waits for a lock otherwise (set when it opens).
    static constexpr int CommandBusyTimeoutMs = 5000;

    explicit NoWaitReads(Store* store) : m_store(store)
    {
        if (depth()++ == 0 && m_store)
            m_store->setBusyTimeout(0);
    }
    ~NoWaitReads()
    {
        if (--depth() == 0 && m_store)
            m_store->setBusyTimeout(CommandBusyTimeoutMs);
    }
    NoWaitReads(const NoWaitReads&) = delete;
    NoWaitReads& operator=(const NoWaitReads&) = delete;

    // The catalogue is locked by another program (as opposed to damaged or gone).
    static bool isBusy(const StoreError& e)
    {
        return e.kind() == StoreError::Busy || e.message().contains(QLatin1String("database is locked")) ||
               e.message().contains(QLatin1String("database table is locked"));
    }

private:
    static int& depth()
    {
        static int d = 0; // the user-interface thread only
        return d;
    }
    Store* m_store;
};

} // namespace tekavo
