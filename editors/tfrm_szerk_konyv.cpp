/*
 * Looks up a book by ISBN through a file: a worker thread downloads the answer, and the window
 * then reads, parses and applies it to the current row. Control passes from BitBtn7Click to
 * downloadDone, readAnswer and endLookup, with m_lookupRunning set all the while so that two
 * lookups never share the answer file.
 */
#include "tfrm_szerk_konyv.h"

#include "apperror.h"
#include "dataset.h"
#include "helpers.h"
#include "isbnlookup.h"
#include "messages.h"
#include "storeerror.h"

#include <QFile>
#include <QThread>
#include <QTimer>
#include <QToolButton>

namespace tekavo {

Tfrm_Szerk_Konyv::Tfrm_Szerk_Konyv(const EditorContext& c, QWidget* parent) : ItemEditor(1, c, parent)
{
    if (auto* b = qobject_cast<QToolButton*>(control(QStringLiteral("BitBtn7"))))
        connect(b, &QToolButton::clicked, this, &Tfrm_Szerk_Konyv::BitBtn7Click);
}

void Tfrm_Szerk_Konyv::BitBtn7Click()
{
    if (m_lookupRunning)
        return;
    const QString file = IsbnAnswerFile();
    // An answer left from an earlier lookup must go first, or it could be read as the new one. The
    // check above keeps this from deleting the file of a running download.
    if (QFile::exists(file))
        QFile::remove(file);
    QString url;
    if (!RunGuarded(
            [&] { url = IsbnRequestUrl(WebBaseAddress(), tbl().value(QStringLiteral("isbn")).toString()); }))
        return;
    m_lookupRunning = true;
    control(QStringLiteral("BitBtn7"))->setEnabled(false);
    setCursor(Qt::BusyCursor);
    // The download waits in a thread of its own; the result comes back to this window
    // (or nowhere, when the window was closed meanwhile).
    auto found = std::make_shared<bool>(false);
    // The thread works on copies and the shared flag and never touches the window, so it can
    // outlive it. The flag is read only after the thread has finished, so it needs no lock.
    QThread* worker = QThread::create([url, file, found] {
        QString error;
        *found = DownloadFileWait(url, file, error, false);
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // With this window as the context, the call runs in the window's thread and is dropped once
    // the window is destroyed.
    connect(worker, &QThread::finished, this, [this, found] { downloadDone(*found); });
    worker->start();
}

void Tfrm_Szerk_Konyv::downloadDone(bool fileThere)
{
    if (!fileThere) {
        // No answer: the item and the marks stay as they were.
        endLookup();
        return;
    }
    // The lookup still counts as running during this half second, so the button stays disabled.
    QTimer::singleShot(500, this, &Tfrm_Szerk_Konyv::readAnswer);
}

void Tfrm_Szerk_Konyv::readAnswer()
{
    const QString file = IsbnAnswerFile();
    QByteArray content;
    {
        // The inner block closes the file before it is removed below; Windows can refuse to delete
        // an open file. If it can't be opened, the parser gets empty content.
        QFile f(file);
        if (f.open(QIODevice::ReadOnly))
            content = f.readAll();
    }
    const IsbnAnswer answer = ParseIsbnAnswer(content);
    QWidget* success = control(QStringLiteral("Image2"));
    QWidget* failure = control(QStringLiteral("Image3"));
    if (answer.found) {
        const bool ok = RunGuarded([&] { ApplyIsbnAnswer(tbl(), answer); });
        loadFromRow();
        if (ok) {
            success->show();
            failure->hide();
        }
    } else {
        success->hide();
        failure->show();
        ShowWarning(QStringLiteral("Nincs találat."), this);
    }
    QFile::remove(file);
    endLookup();
}

void Tfrm_Szerk_Konyv::endLookup()
{
    m_lookupRunning = false;
    control(QStringLiteral("BitBtn7"))->setEnabled(true);
    unsetCursor();
    Q_EMIT lookupFinished();
}

} // namespace tekavo
