// Prints the MIME type that the shared-mime-info database gives each file
// named on the command line (by its name and its first bytes), one a line.
// The database is the one XDG_DATA_DIRS leads to.
#include <cstdio>

#include <QCoreApplication>
#include <QMimeDatabase>
#include <QStringList>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QMimeDatabase mimes;
    const QStringList files = QCoreApplication::arguments().mid(1);
    for (const QString& file : files) std::printf("%s\n", qPrintable(mimes.mimeTypeForFile(file).name()));
    return 0;
}
