#include "store/serveraddress.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QStringList>
#include <QUrl>

namespace tekavo {

namespace {

const QLatin1String Schemes[] = {QLatin1String("postgresql://"), QLatin1String("postgres://")};

QString passwordRefusal()
{
    return QStringLiteral("A kiszolgáló címe nem tartalmazhat jelszót. A jelszó a ~/.pgpass fájlba (vagy a "
                          "pg_service.conf egy szolgáltatásába, ?service=NÉV) való, nem a címbe és nem a "
                          "beállítási fájlba.");
}

QString decoded(const QString& part)
{
    return QUrl::fromPercentEncoding(part.toUtf8());
}

// Percent-encodes what would otherwise change the address's shape when written back.
QString encoded(const QString& part)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(part, "-._~"));
}

bool validHost(const QString& host)
{
    for (const QChar c : host)
        if (c.isSpace() || c == QLatin1Char('/') || c == QLatin1Char('@') || c == QLatin1Char('?') ||
            c == QLatin1Char('#') || c == QLatin1Char(',') || c.unicode() < 0x20)
            return false;
    return true;
}

} // namespace

bool isServerAddress(const QString& text)
{
    const QString t = text.trimmed();
    for (const QLatin1String scheme : Schemes)
        if (t.startsWith(scheme, Qt::CaseInsensitive))
            return true;
    return false;
}

std::optional<ServerAddress> parseServerAddress(const QString& input, QString* error)
{
    auto fail = [error](const QString& message) {
        if (error)
            *error = message;
        return std::nullopt;
    };
    const QString text = input.trimmed();
    QString rest;
    for (const QLatin1String scheme : Schemes)
        if (text.startsWith(scheme, Qt::CaseInsensitive)) {
            rest = text.mid(scheme.size());
            break;
        }
    if (!isServerAddress(text))
        return fail(QStringLiteral("A kiszolgáló címe postgresql://felhasználó@gép:port/adatbázis alakú."));

    QString query;
    if (const qsizetype q = rest.indexOf(QLatin1Char('?')); q >= 0) {
        query = rest.mid(q + 1);
        rest.truncate(q);
    }
    if (rest.contains(QLatin1Char('#')))
        return fail(QStringLiteral("A kiszolgáló címében nem lehet # jel."));
    QString authority = rest, path;
    if (const qsizetype s = rest.indexOf(QLatin1Char('/')); s >= 0) {
        authority = rest.left(s);
        path = rest.mid(s + 1);
    }
    // The password check comes first: even a malformed address with one is refused as such.
    QString hostPort = authority;
    ServerAddress a;
    if (const qsizetype at = authority.lastIndexOf(QLatin1Char('@')); at >= 0) {
        const QString userInfo = authority.left(at);
        if (userInfo.contains(QLatin1Char(':')))
            return fail(passwordRefusal());
        a.user = decoded(userInfo);
        hostPort = authority.mid(at + 1);
    }
    const QStringList params = query.split(QLatin1Char('&'), Qt::SkipEmptyParts);
    for (const QString& p : params) {
        const QString key = decoded(p.section(QLatin1Char('='), 0, 0)).trimmed().toLower();
        if (key == QLatin1String("password"))
            return fail(passwordRefusal());
    }

    QString portText;
    if (hostPort.startsWith(QLatin1Char('['))) {
        const qsizetype close = hostPort.indexOf(QLatin1Char(']'));
        if (close < 0)
            return fail(QStringLiteral("Hibás IPv6 cím a kiszolgáló címében (hiányzik a „]”)."));
        a.host = hostPort.mid(1, close - 1);
        const QString after = hostPort.mid(close + 1);
        if (!after.isEmpty()) {
            if (!after.startsWith(QLatin1Char(':')))
                return fail(QStringLiteral("Hibás kiszolgáló cím: a „]” után csak :port állhat."));
            portText = after.mid(1);
        }
    } else if (const qsizetype colon = hostPort.lastIndexOf(QLatin1Char(':')); colon >= 0) {
        a.host = decoded(hostPort.left(colon));
        portText = hostPort.mid(colon + 1);
    } else {
        a.host = decoded(hostPort);
    }
    if (!validHost(a.host))
        return fail(QStringLiteral("Hibás gépnév a kiszolgáló címében: %1").arg(a.host));
    if (!portText.isEmpty() || hostPort.endsWith(QLatin1Char(':'))) {
        bool ok = false;
        a.port = portText.toInt(&ok);
        if (!ok || a.port < 1 || a.port > 65535)
            return fail(QStringLiteral("A kiszolgáló címében a port 1 és 65535 közötti szám lehet, nem: %1")
                            .arg(portText));
    }

    a.database = decoded(path);
    if (a.database.isEmpty())
        return fail(QStringLiteral("Hiányzik az adatbázis neve a kiszolgáló címéből "
                                   "(postgresql://felhasználó@gép:port/adatbázis)."));
    if (a.database.contains(QLatin1Char('/')))
        return fail(QStringLiteral("Az adatbázis neve nem tartalmazhat / jelet: %1").arg(a.database));

    for (const QString& p : params) {
        if (!p.contains(QLatin1Char('=')))
            return fail(QStringLiteral("Hibás paraméter a kiszolgáló címében (név=érték kell): %1").arg(p));
        const QString key = decoded(p.section(QLatin1Char('='), 0, 0)).trimmed().toLower();
        const QString value = decoded(p.section(QLatin1Char('='), 1));
        if (key == QLatin1String("sslmode")) {
            static const QStringList modes = {QStringLiteral("disable"),   QStringLiteral("allow"),
                                              QStringLiteral("prefer"),    QStringLiteral("require"),
                                              QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
            if (!modes.contains(value))
                return fail(
                    QStringLiteral("Az sslmode értéke disable, allow, prefer, require, verify-ca vagy "
                                   "verify-full lehet, nem: %1")
                        .arg(value));
            a.sslMode = value;
        } else if (key == QLatin1String("host")) {
            if (!QDir::isAbsolutePath(value))
                return fail(QStringLiteral("A host= paraméter a kiszolgáló socket mappája, teljes útvonallal "
                                           "(például /run/postgresql), nem: %1")
                                .arg(value));
            a.socketFolder = QDir::cleanPath(value);
        } else if (key == QLatin1String("service")) {
            static const QRegularExpression serviceName(QStringLiteral("^[A-Za-z0-9_.-]+$"));
            if (!serviceName.match(value).hasMatch())
                return fail(
                    QStringLiteral("A service= paraméter egy pg_service.conf szolgáltatás neve (betűk, "
                                   "számjegyek, _ . -), nem: %1")
                        .arg(value));
            a.service = value;
        } else if (key == QLatin1String("connect_timeout")) {
            bool ok = false;
            a.connectTimeout = value.toInt(&ok);
            if (!ok || a.connectTimeout < 1 || a.connectTimeout > 600)
                return fail(
                    QStringLiteral("A connect_timeout értéke 1 és 600 közötti szám (másodperc) lehet, "
                                   "nem: %1")
                        .arg(value));
        } else {
            return fail(QStringLiteral("Ismeretlen paraméter a kiszolgáló címében: %1 (lehet: sslmode, host, "
                                       "service, connect_timeout)")
                            .arg(key));
        }
    }
    if (!a.socketFolder.isEmpty() && !a.host.isEmpty())
        return fail(
            QStringLiteral("A kiszolgáló címében vagy gépnév, vagy host= socket mappa állhat, a kettő "
                           "együtt nem."));
    return a;
}

QString ServerAddress::displayText() const
{
    QString t = QStringLiteral("postgresql://");
    if (!user.isEmpty())
        t += encoded(user) + QLatin1Char('@');
    if (host.contains(QLatin1Char(':')))
        t += QLatin1Char('[') + host + QLatin1Char(']');
    else
        t += encoded(host);
    if (port > 0)
        t += QLatin1Char(':') + QString::number(port);
    t += QLatin1Char('/') + encoded(database);
    QStringList params;
    if (!socketFolder.isEmpty())
        params << QStringLiteral("host=") + socketFolder;
    if (!sslMode.isEmpty())
        params << QStringLiteral("sslmode=") + sslMode;
    if (!service.isEmpty())
        params << QStringLiteral("service=") + encoded(service);
    if (connectTimeout != 10)
        params << QStringLiteral("connect_timeout=") + QString::number(connectTimeout);
    if (!params.isEmpty())
        t += QLatin1Char('?') + params.join(QLatin1Char('&'));
    return t;
}

QList<QPair<QByteArray, QByteArray>> ServerAddress::connectionKeywords() const
{
    QList<QPair<QByteArray, QByteArray>> k;
    if (!service.isEmpty())
        k.append({"service", service.toUtf8()});
    if (!socketFolder.isEmpty())
        k.append({"host", QFile::encodeName(socketFolder)});
    else if (!host.isEmpty())
        k.append({"host", host.toUtf8()});
    if (port > 0)
        k.append({"port", QByteArray::number(port)});
    k.append({"dbname", database.toUtf8()});
    if (!user.isEmpty())
        k.append({"user", user.toUtf8()});
    if (!sslMode.isEmpty())
        k.append({"sslmode", sslMode.toUtf8()});
    k.append({"connect_timeout", QByteArray::number(connectTimeout)});
    k.append({QByteArray("client_encoding"), QByteArray("UTF8")});
    k.append({QByteArray("application_name"), QByteArray("tekavo")});
    return k;
}

void ServerAddress::applyTo(QSqlDatabase& db) const
{
    // The driver quotes the host, database and user; the options hold only checked values.
    db.setHostName(!socketFolder.isEmpty() ? socketFolder : host);
    if (port > 0)
        db.setPort(port);
    db.setDatabaseName(database);
    db.setUserName(user);
    QStringList options;
    if (!sslMode.isEmpty())
        options << QStringLiteral("sslmode=") + sslMode;
    if (!service.isEmpty())
        options << QStringLiteral("service=") + service;
    options << QStringLiteral("connect_timeout=%1").arg(connectTimeout)
            << QStringLiteral("application_name=tekavo");
    db.setConnectOptions(options.join(QLatin1Char(';')));
}

} // namespace tekavo
