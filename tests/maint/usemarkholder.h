#pragma once

#include <QProcess>
#include <QTest>

// A catalogue program's use mark on a folder, held by a child process for as long
// as this object lives or until stop() or kill().
class UseMarkHolder
{
public:
    explicit UseMarkHolder(const QString& folder)
    {
        m_process.start(QStringLiteral(USEMARK_HOLDER), {folder});
        if (m_process.waitForStarted(5000) && m_process.waitForReadyRead(5000))
            m_slot = m_process.readLine().trimmed().toInt(&m_held);
    }
    ~UseMarkHolder() { stop(); }
    UseMarkHolder(const UseMarkHolder&) = delete;
    UseMarkHolder& operator=(const UseMarkHolder&) = delete;

    bool held() const { return m_held; }
    int slot() const { return m_slot; }

    // Ends the holder the normal way.
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            kill();
    }
    // Ends the holder as a crash would.
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
    bool m_held = false;
    int m_slot = -1;
};
