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
        Busy,     // locked by another connection ("database is locked")
        Corrupt,  // the catalogue file is damaged or not a database
        NotFound, // no such folder, catalogue, table or field
        ReadOnly, // the catalogue cannot be written ("attempt to write a readonly database")
        Foreign,  // the file is another program's database: refused untouched
        RowChanged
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

// A write that follows a row as it was read found the row changed or gone in the
// store: another computer or program changed it meanwhile. Nothing was written.
class RowChangedError : public StoreError
{
public:
    explicit RowChangedError(bool deleting = false)
        : StoreError(deleting ? QStringLiteral("A tételt időközben egy másik gép vagy program megváltoztatta "
                                               "vagy törölte; a törlés nem történt meg.")
                              : QStringLiteral("A tételt időközben egy másik gép vagy program megváltoztatta "
                                               "vagy törölte; a módosítás nem történt meg."),
                     RowChanged)
    {
    }
};

} // namespace tekavo
