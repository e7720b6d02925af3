#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tekavo {

// A Windows ini file in code page 1250. Keeps every line it does not touch
// (unknown sections, keys and comments), matches sections and keys without
// regard to case, and never loses the file on a failed write. A content that
// code page 1250 cannot hold (a folder named "hΩ") is written as UTF-8 with a
// byte-order mark instead, and such files are read back as UTF-8, so that no
// value reads back different from what was written.
class IniFile
{
public:
    IniFile() = default;
    explicit IniFile(const QString& path) { load(path); }

    bool load(const QString& path);       // false when the file is missing or unreadable
    bool save(const QString& path) const; // temporary file, then rename
    void parse(const QByteArray& bytes);
    QByteArray serialize() const;

    std::optional<QString> value(const QString& section, const QString& key) const;
    QString readString(const QString& section, const QString& key, const QString& def) const;
    int readInt(const QString& section, const QString& key, int def) const;
    bool readBool(const QString& section, const QString& key, bool def) const;

    void setValue(const QString& section, const QString& key, const QString& value);
    void writeInt(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);

    QStringList sections() const;
    // Whether the file was read, or will be written, as UTF-8 with a byte-order mark.
    bool isUtf8() const;

private:
    int findSection(const QString& section) const;
    QStringList m_lines;
};

} // namespace tekavo
