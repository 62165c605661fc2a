// Starts the program as main() does, on a real X server (run under
// xvfb-run), with a log file on the command line, and checks that the shown
// window holds that log's records. Usage: app_startup_xvfb_test LOG [PNG]
// (PNG: where to save a picture of the window).
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>

#include "app/main_window.h"
#include "app/run_decoder.h"
#include "decoding/decoder_state.h"
#include "presentation/qcp_chart.h"
#include "readers/kiss_reader.h"
#include "xvfb_checks.h"
#include "xvfb_window.h"
#include "session/session.h"
#include "window_controls.h"

using palux::test::Ui;

namespace {

using palux::test::Check;

// The records the reader finds in the log on its own, without the window.
int RecordsIn(const QString& log) {
    auto state = std::make_unique<palux::DecoderState>();
    palux::NullReaderHost host;
    palux::LoadKissFile(QFile::encodeName(log).toStdString(), *state, host);
    return state->Store.RecordCount;
}

void Inspect(palux::MainWindow& w, palux::Session& session, const QString& log, const QString& png, int expected) {
    Check(QGuiApplication::platformName() == "xcb", "runs on an X server: " + QGuiApplication::platformName());
    Check(w.windowTitle() == "PALUX Telemetry Decoder (QX7VB)", "caption " + w.windowTitle());
    Check(w.isVisible() && w.windowHandle() && w.windowHandle()->isExposed(), "window shown");
    Check(expected > 0, QString("the log holds %1 records").arg(expected));
    Check(session.Decoder().Store.RecordCount == expected, QString("records %1").arg(session.Decoder().Store.RecordCount));
    Check(session.CurrentFile() == QFileInfo(log).absoluteFilePath(), "current file " + session.CurrentFile());
    Check(Ui(w).Text4()->text().startsWith(QString("%1 beacons of PALUX-1").arg(expected)),
          "status line says what the read found: " + Ui(w).Text4()->text());
    Check(Ui(w).Text2()->text() == QString("#1 / %1").arg(expected), "counter " + Ui(w).Text2()->text());
    Check(!Ui(w).Text1()[0]->text().isEmpty(), "message number " + Ui(w).Text1()[0]->text());
    Check(Ui(w).Label4()->text().endsWith(" UTC"), "time label " + Ui(w).Label4()->text());
    Check(Ui(w).Frame1()->title() == "Message Number", "chart frame " + Ui(w).Frame1()->title());
    Check(Ui(w).Chart()->RowCount() == expected, QString("chart rows %1").arg(Ui(w).Chart()->RowCount()));
    Check(Ui(w).ClientArea()->width() >= 770 && Ui(w).ClientArea()->height() >= 876, "client area size");
    Check(w.minimumSize() == w.maximumSize(), "fixed size");
    if (!png.isEmpty()) Check(w.grab().save(png), "picture saved to " + png);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s LOG [PNG]\n", argv[0]);
        return 2;
    }
    const QString log = QString::fromLocal8Bit(argv[1]);
    const QString png = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const int expected = RecordsIn(log);
    // Let the chart draw before the picture is taken.
    const int result = palux::test::RunWithLogShown(argv[0], argv[1], 300, [&](palux::MainWindow& w, palux::Session& session) {
        Inspect(w, session, log, png, expected);
        return palux::test::CheckFailures() == 0 ? 0 : 1;
    });
    std::fprintf(stderr, "%s\n", result == 0 ? "all passed" : "failed");
    return result;
}
