#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

// The `tekavo` command-line program as a test runs it: the exit status of each run,
// its standard output and error kept for the checks that follow.
struct TekavoCli
{
    QByteArray out, err;

    // The exit status; -1 when the program crashed or did not end in time.
    int run(const QStringList& args,
            const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TEKAVO_BIN_DIR "/tekavo"), args);
        p.waitForFinished(30000);
        out = p.readAllStandardOutput();
        err = p.readAllStandardError();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
};
