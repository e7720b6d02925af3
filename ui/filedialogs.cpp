#include "ui/filedialogs.h"

#include "ui/appfont.h"

#include <QFileDialog>
#include <QQueue>

namespace tekavo {

namespace {
bool g_test = false;
QQueue<QString> g_answers;
QStringList g_requests;

bool answerFromQueue(const QString& request, QString* answer)
{
    if (!g_test)
        return false;
    g_requests << request;
    *answer = g_answers.isEmpty() ? QString() : g_answers.dequeue();
    return true;
}

QString run(QFileDialog& dlg)
{
    ApplyWindowFont(&dlg);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    return dlg.selectedFiles().first();
}
} // namespace

QString OpenFileDialog(QWidget* owner, const QString& caption, const QString& folder, const QString& filters)
{
    QString answer;
    if (answerFromQueue(caption + QLatin1Char('|') + folder + QLatin1Char('|') + filters, &answer))
        return answer;
    QFileDialog dlg(owner, caption, folder, filters);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    return run(dlg);
}

QString SaveFileDialog(QWidget* owner, const QString& caption, const QString& proposedFile,
                       const QString& filters, const QString& defaultSuffix)
{
    QString answer;
    if (answerFromQueue(caption + QLatin1Char('|') + proposedFile + QLatin1Char('|') + filters, &answer)) {
        if (!answer.isEmpty() && QFileInfo(answer).suffix().isEmpty() && !defaultSuffix.isEmpty())
            answer += QLatin1Char('.') + defaultSuffix;
        return answer;
    }
    QFileDialog dlg(owner, caption, QString(), filters);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    dlg.setDefaultSuffix(defaultSuffix);
    dlg.setDirectory(QFileInfo(proposedFile).absolutePath());
    dlg.selectFile(QFileInfo(proposedFile).fileName());
    return run(dlg);
}

QString FolderDialog(QWidget* owner, const QString& caption, const QString& folder)
{
    QString answer;
    if (answerFromQueue(caption + QLatin1Char('|') + folder + QLatin1Char('|'), &answer))
        return answer;
    QFileDialog dlg(owner, caption, folder);
    dlg.setFileMode(QFileDialog::Directory);
    dlg.setOption(QFileDialog::ShowDirsOnly, true);
    return run(dlg);
}

void FileDialogSeam::enableTestMode()
{
    g_test = true;
    g_answers.clear();
    g_requests.clear();
}

void FileDialogSeam::setNextFileName(const QString& path)
{
    g_answers.enqueue(path);
}

QStringList FileDialogSeam::takeRequests()
{
    QStringList r = g_requests;
    g_requests.clear();
    return r;
}

} // namespace tekavo
