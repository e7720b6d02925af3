#include "export/core/labelprint.h"

#include "export/core/textfile.h"
#include "store/helpers.h"

#include <QDir>
#include <QFile>

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

extern char** environ;

namespace tekavo {

namespace {
// The label values in the command line's code page; a character neither code page
// has is written as "?" and counted.
QByteArray converted(const QString& text, qint64* missing)
{
    qint64 n = 0;
    const QString s = Cp1250Representable(text, &n);
    if (missing)
        *missing += n;
    return ToLabelCodePage(s);
}

QByteArray converted(const QVariant& v, qint64* missing)
{
    return v.isNull() || !v.isValid() ? QByteArray() : converted(v.toString(), missing);
}

QByteArray numberText(const QVariant& v, qint64* missing)
{
    if (v.isNull() || !v.isValid())
        return QByteArray();
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    return converted(ok ? QString::number(n) : v.toString(), missing);
}

QByteArray plain(const QString& text, qint64* missing)
{
    qint64 n = 0;
    const QByteArray b = ToCp1250(text, &n);
    if (missing)
        *missing += n;
    return b;
}

// A piece inside double quotes of a batch line, as the command interpreter and then the
// tool's own reading of its command line take it: a double quote is doubled (the
// interpreter's quotes stay balanced, so nothing in the value ends them, and the tool
// reads the pair as one quote); backslashes before a double quote, the closing one
// included, are doubled (else they would hide the quote from the tool); a percent sign
// is doubled (no variable is expanded); a control character becomes a blank (the line
// stays one line).
QByteArray batchQuoted(const QByteArray& piece)
{
    QByteArray out;
    out.reserve(piece.size() + 8);
    qsizetype backslashes = 0;
    for (const char c : piece) {
        if (c == '"') {
            out.append(backslashes, '\\');
            out += "\"\"";
        } else if (c == '%') {
            out += "%%";
        } else {
            out += uchar(c) < 32 ? ' ' : c;
        }
        backslashes = c == '\\' ? backslashes + 1 : 0;
    }
    out.append(backslashes, '\\'); // before the closing quote
    return out;
}
} // namespace

QString LabelNumberText(const QVariant& number)
{
    if (number.isNull() || !number.isValid())
        return QString();
    return QStringLiteral("%1").arg(number.toLongLong(), 8, 10, QLatin1Char('0'));
}

QByteArray LabelCommandLine(const QString& printer, const LabelValues& v, const QString& layoutFile,
                            qint64* missing)
{
    if (missing)
        *missing = 0;
    QByteArray s = "printlabel /printer \"";
    s += batchQuoted(plain(printer, missing));
    s += "\" /tray 0 /copies 1 ";
    s += "/objdata \"polc_nev=" + batchQuoted(converted(v.shelf, missing)) + "\" ";
    s += "/objdata \"szerzo=" + batchQuoted(converted(v.author, missing)) + "\" ";
    s += "/objdata \"cim=" + batchQuoted(converted(v.title, missing)) + "\" ";
    s += "/objdata \"sorszam=" + batchQuoted(numberText(v.number, missing)) + "\" ";
    s += "\"" + batchQuoted(plain(QDir::toNativeSeparators(layoutFile), missing)) + "\"";
    return s;
}

QList<QByteArray> LabelArguments(const QString& printer, const LabelValues& v, const QString& layoutFile)
{
    return {"/printer",
            plain(printer, nullptr),
            "/tray",
            "0",
            "/copies",
            "1",
            "/objdata",
            "polc_nev=" + converted(v.shelf, nullptr),
            "/objdata",
            "szerzo=" + converted(v.author, nullptr),
            "/objdata",
            "cim=" + converted(v.title, nullptr),
            "/objdata",
            "sorszam=" + numberText(v.number, nullptr),
            plain(QDir::toNativeSeparators(layoutFile), nullptr)};
}

QString WriteLabelBatch(const QString& folder, const QByteArray& commandLine)
{
    const QString path = QDir(folder).filePath(QStringLiteral("Dymo.bat"));
    WriteFileBytes(path, commandLine + "\r\n");
    return path;
}

bool StartDetachedBytes(const QByteArray& program, const QList<QByteArray>& args,
                        const QString& workingFolder)
{
    QList<QByteArray> all;
    all << program << args;
    std::vector<char*> argv;
    for (QByteArray& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray dir = QFile::encodeName(workingFolder);
    if (!dir.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, dir.constData());
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, program.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    // The tool's result is not looked at; the child is only reaped.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

} // namespace tekavo
