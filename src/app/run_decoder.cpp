#include "app/run_decoder.h"

#include <QApplication>
#include <QStringList>
#include <QTimer>

#include "config/app_settings.h"
#include "live/last_link.h"
#include "paths/local_path.h"
#include "app/main_window.h"
#include "palux_version.h"

namespace palux {

void SetApplicationIdentity() {
    // The display name is left unset: it would be appended to the window caption.
    QApplication::setApplicationName(QStringLiteral("palux-decoder"));
    QApplication::setApplicationVersion(QStringLiteral(PALUX_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(PALUX_APP_ID));
}

int RunDecoder(int argc, char** argv, const std::function<void(MainWindow&, Session&)>& started) {
    QApplication app(argc, argv);
    SetApplicationIdentity();

    Session session;
    session.Configure(LoadAppSettings(), QCoreApplication::applicationDirPath());
    session.SetLastLinkFile(DefaultLinkIniPath());
    MainWindow window(session);
    window.show();
    // From argv rather than arguments(), which would lose the bytes of a
    // name that is not UTF-8; the application object has taken its own
    // options out of argv.
    QStringList logs;
    for (int k = 1; k < argc; ++k) logs << PathText(QByteArray(argv[k]));
    if (!logs.isEmpty()) {
        QTimer::singleShot(0, &window, [&session, logs] { session.Open(logs); });
    }
    if (started) started(window, session);
    return QApplication::exec();
}

}  // namespace palux
