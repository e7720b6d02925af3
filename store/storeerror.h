#pragma once

#include <QString>

#include <stdexcept>

namespace tekavo {

// An error of the store: the statement failed, a table is missing, a field is
// unknown. Carries the store's own message; the caller decides what the user sees.
class StoreError : public std::runtime_error
{
public:
    enum Kind
    {
        General,
        Busy,
        Corrupt,
        NotFound
    };
    explicit StoreError(const QString& message, Kind kind = General)
        : std::runtime_error(message.toStdString()), m_message(message), m_kind(kind)
    {
    }
    QString message() const { return m_message; }
    Kind kind() const { return m_kind; }

private:
    QString m_message;
    Kind m_kind;
};

} // namespace tekavo
