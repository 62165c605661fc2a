#include "app/run_decoder.h"

#include <cstdio>
#include <string>

#include <QApplication>
#include <QStringList>
#include <QTimer>

#include "config/app_settings.h"
#include "live/last_link.h"
#include "paths/local_path.h"
#include "app/decoder_options.h"
#include "app/main_window.h"
#include "palux_version.h"

namespace palux {

void SetApplicationIdentity() {
    // The display name is left unset: it would be appended to the window caption.
    QApplication::setApplicationName(QStringLiteral("palux-decoder"));
    QApplication::setApplicationVersion(QStringLiteral(PALUX_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(PALUX_APP_ID));
}

int RunDecoder(int argc, char** argv, const std::function<void(MainWindow&, Session&)>& started,
               const std::optional<QString>& viewMemoryFile) {
    // --help and --version are answered before anything needs a display.
    if (const InfoRequest info = InfoAsked(argc, argv); info != InfoRequest::None) {
        const std::string text = info == InfoRequest::Help ? DecoderHelpText() : DecoderVersionText() + "\n";
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    }
    QApplication app(argc, argv);
    SetApplicationIdentity();
    // The application object has taken its own options out of argv; the
    // rest are ours. From argv rather than arguments(), which would lose the
    // bytes of a name that is not UTF-8.
    const DecoderOptions options = ParseDecoderOptions(argc, argv);
    if (!options.error.empty()) {
        std::fprintf(stderr, "palux-decoder: %s\nTry 'palux-decoder --help'.\n", options.error.c_str());
        return 2;
    }

    Session session;
    session.Configure(LoadAppSettings(), QCoreApplication::applicationDirPath());
    session.SetLastLinkFile(DefaultLinkIniPath());
    StartupOptions startup;
    startup.viewMemoryFile = viewMemoryFile.value_or(DefaultViewMemoryPath());
    MainWindow window(session, startup);
    window.show();
    const QStringList logs = options.logs;
    if (!logs.isEmpty()) {
        QTimer::singleShot(0, &window, [&session, logs] { session.Open(logs); });
    }
    if (started) started(window, session);
    return QApplication::exec();
}

}  // namespace palux
