#include "ui/apperror.h"

#include "base/basicservices.h"
#include "store/storeerror.h"
#include "ui/messages.h"

namespace tekavo {

namespace {
std::function<void(const QString&)>& handler()
{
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

bool RunGuarded(const std::function<void()>& command)
{
    try {
        command();
        return true;
    } catch (const StoreError& e) {
        ReportAppError(e.message());
    } catch (const std::exception& e) {
        ReportAppError(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

} // namespace tekavo
