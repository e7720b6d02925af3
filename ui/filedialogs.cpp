/*
 * Asks for a file or folder path. Each dialog function first puts its question to TestSeam; only
 * without a scripted answer does it build a QFileDialog, which run() gives the window font and
 * executes. An empty path means cancel, so callers test for it.
 */
#include "ui/filedialogs.h"

#include "ui/appfont.h"
#include "ui/testseam.h"

#include <QFileDialog>

namespace tekavo {

namespace {
// The scripted file name, recorded as "caption|start folder or file|filters".
bool answerFromSeam(const QString& caption, const QString& start, const QString& filters, QString* answer)
{
    const auto a = TestSeam::ask(TestSeam::Kind::FileName, {caption, start + QLatin1Char('|') + filters});
    // No script: the caller goes on to the real dialog. A scripted empty text still counts as an
    // answer and plays the cancel.
    if (!a)
        return false;
    *answer = a->text;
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
    if (answerFromSeam(caption, folder, filters, &answer))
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
    if (answerFromSeam(caption, proposedFile, filters, &answer)) {
        // The real dialog adds the suffix itself; a scripted name gets it here. With "zip", "save"
        // becomes "save.zip", while "save.txt" and an empty answer stay unchanged.
        if (!answer.isEmpty() && QFileInfo(answer).suffix().isEmpty() && !defaultSuffix.isEmpty())
            answer += QLatin1Char('.') + defaultSuffix;
        return answer;
    }
    QFileDialog dlg(owner, caption, QString(), filters);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    dlg.setDefaultSuffix(defaultSuffix);
    // Folder and name are set separately, so "/x/a.zip" opens /x with a.zip filled in.
    dlg.setDirectory(QFileInfo(proposedFile).absolutePath());
    dlg.selectFile(QFileInfo(proposedFile).fileName());
    return run(dlg);
}

QString FolderDialog(QWidget* owner, const QString& caption, const QString& folder)
{
    QString answer;
    if (answerFromSeam(caption, folder, QString(), &answer))
        return answer;
    QFileDialog dlg(owner, caption, folder);
    dlg.setFileMode(QFileDialog::Directory);
    dlg.setOption(QFileDialog::ShowDirsOnly, true);
    return run(dlg);
}

} // namespace tekavo
