#include "app/run_decoder.h"

#include <QApplication>
#include <QStringList>
#include <QTimer>

#include "app/main_window.h"
#include "palux_version.h"

namespace palux {

void SetApplicationIdentity() {
    // The display name is left unset: it would be appended to the window caption.
    QApplication::setApplicationName(QStringLiteral("palux-decoder"));
    QApplication::setApplicationVersion(QStringLiteral(PALUX_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(PALUX_APP_ID));
}

int RunDecoder(int argc, char** argv, const std::function<void(MainWindow&)>& started) {
    QApplication app(argc, argv);
    SetApplicationIdentity();

    MainWindow window;
    window.show();
    const QStringList logs = QApplication::arguments().mid(1);
    if (!logs.isEmpty()) {
        QTimer::singleShot(0, &window, [&window, logs] { window.OpenLogs(logs); });
    }
    if (started) started(window);
    return QApplication::exec();
}

}  // namespace palux
