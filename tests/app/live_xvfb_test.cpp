// The window connected to a TCP server of its own on a virtual X screen:
// the status line shows the link and the counts, the last beacon is shown.
// With an argument, the window's picture is saved there; with a second,
// the Connect to TNC dialog's.
#include <cstdio>

#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include "configured_session.h"
#include "app/connect_dialog.h"
#include "app/main_window.h"
#include "live_frames.h"
#include "session/session.h"
#include "window_controls.h"

// Exit codes tell the failing step apart: 2 and 6 mean a window never reached the screen, 3 that
// the twelve records did not arrive, 4 a wrong status line, 5 and 7 a picture that could not be
// saved.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    using namespace palux;
    QTemporaryDir dir;
    QTcpServer server;
    // Port 0 lets the system pick a free port, which serverPort() reads back for the link below.
    server.listen(QHostAddress::LocalHost, 0);
    std::vector<QByteArray> frames;
    for (int k = 1; k <= 12; ++k) {
        // Each beacon follows its own timestamp frame, 30 s apart: k = 1 gives 1781352030000 ms, k
        // = 12 gives 1781352360000 ms.
        frames.push_back(test::BinaryTimestampFrame(1781352000000 + 30000LL * k));
        frames.push_back(test::BeaconFrameBytes(kSpacecraftJ, k));
    }
    const QByteArray stream = test::KissFrames(frames);
    // Every new connection gets the whole stream at once, as soon as it is accepted.
    QObject::connect(&server, &QTcpServer::newConnection, [&] { server.nextPendingConnection()->write(stream); });

    Session session;
    LinkPlaces places;
    places.log = ReceptionLogPlace{QString(), dir.filePath(QStringLiteral("reception.kss"))};
    session.SetLinkPlaces(places);
    LinkSettings link;
    link.port = server.serverPort();
    test::ConfigureIn(session, dir.path());
    session.SetLastLinkFile(dir.filePath(QStringLiteral("link.ini")));
    StartupOptions options;
    // Stands in for the Connect to TNC dialog and always answers with the local server's port.
    options.linkChooser = [link](QWidget*, const LinkSettings&) { return std::optional<LinkSettings>(link); };
    MainWindow window(session, options);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return 2;
    test::Ui(window).MenuConnect()->trigger();
    // The scroll bar's maximum is the record count, so 12 means every beacon was decoded.
    if (!QTest::qWaitFor([&] { return test::Ui(window).HScroll1()->maximum() == 12; }, 10000)) return 3;
    QTest::qWait(300);
    const QString status = test::Ui(window).Text4()->text();
    std::printf("status line: %s\n", qPrintable(status));
    if (!status.startsWith(QStringLiteral("connected to 127.0.0.1:")) || !status.contains(QStringLiteral("12 beacons"))) return 4;
    // grab() renders the widget itself, so the picture shows only the main window.
    if (argc > 1 && !window.grab().save(QString::fromLocal8Bit(argv[1]))) return 5;
    if (argc > 2) {
        ConnectDialog dialog(link, &window);
        dialog.show();
        if (!QTest::qWaitForWindowExposed(&dialog)) return 6;
        QTest::qWait(200);
        if (!dialog.grab().save(QString::fromLocal8Bit(argv[2]))) return 7;
    }
    // Disconnects before the window, session and server go out of scope.
    test::Ui(window).MenuDisconnect()->trigger();
    return 0;
}
