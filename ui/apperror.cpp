/*
 * Carries errors to one replaceable handler: RunGuarded turns an exception into a message,
 * ReportAppError puts LastAction before it, and the installed handler or else the default box
 * shows the result.
 */
#include "ui/apperror.h"

#include "base/basicservices.h"
#include "store/storeerror.h"
#include "ui/messages.h"

namespace tekavo {

namespace {
std::function<void(const QString&)>& handler()
{
    // One instance shared by setter and reporter, built on first use and empty until a handler is
    // set.
    static std::function<void(const QString&)> h;
    return h;
}
} // namespace

void SetAppErrorHandler(std::function<void(const QString&)> h)
{
    handler() = std::move(h);
}

void ReportAppError(const QString& message)
{
    const QString text = LastAction + QStringLiteral("-") + message;
    if (handler())
        handler()(text);
    else
        ShowApplicationError(text);
}

namespace {
// The handler shows boxes and may start the maintenance tool; an error of its own ends here.
void reportQuietly(const QString& message)
{
    try {
        ReportAppError(message);
    } catch (...) {
    }
}
} // namespace

bool RunGuarded(const std::function<void()>& command)
{
    try {
        command();
        return true;
    } catch (const StoreError& e) {
        reportQuietly(e.message());
    } catch (const std::exception& e) {
        reportQuietly(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        reportQuietly(QStringLiteral("Ismeretlen hiba"));
    }
    // Reached only after a catch, also when the report itself threw.
    return false;
}

} // namespace tekavo
