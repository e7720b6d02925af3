#include "ui/slots.h"

#include "base/basicservices.h"
#include "ui/apperror.h"

namespace tekavo {

bool RunCommand(const QString& name, const std::function<void()>& body)
{
    // A command run inside another one (a signal the outer command raised, a window it
    // opened) names the errors of its own body; after it the outer command's name is back
    // for the rest of the outer body. The outermost command's name stays as the last one.
    static int running = 0;
    const bool nested = running > 0;
    const QString outer = LastAction;
    ++running;
    LastAction = name;
    const bool ok = RunGuarded(body); // never throws
    --running;
    if (nested)
        LastAction = outer;
    return ok;
}

} // namespace tekavo
