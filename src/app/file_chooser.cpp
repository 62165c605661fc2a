/*
 * Shows the multi-file open dialog with the log filter, starting on its first entry, and turns an
 * empty result, which a cancel also gives, into nothing.
 */
#include "app/file_chooser.h"

#include <QFileDialog>

namespace palux {

std::optional<QStringList> DialogFileChooser::ChooseLogs(QWidget* parent) {
    const QString filter = QString::fromLatin1(kLogFileFilter);
    // The first ";;" section is "Log Files (*.kss)", so the dialog opens showing KSS logs.
    QString selected = filter.section(QStringLiteral(";;"), 0, 0);
    QStringList paths = QFileDialog::getOpenFileNames(parent, QString(), QString(), filter, &selected);
    if (paths.isEmpty()) return std::nullopt;
    return paths;
}

}  // namespace palux
