// The program on a laptop's screen: run under a window manager on a virtual
// X screen of 1366x768 or 1280x720 (run_laptop_xvfb.sh). The main window,
// its menu bar, the map window and the dialogs lie on the screen, and every
// control of the fixed layout can be scrolled into view.
// Usage: app_laptop_xvfb_test LOG PNG_PREFIX
#include <algorithm>
#include <cstdio>
#include <string>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include "app/about_window.h"
#include "app/connect_dialog.h"
#include "app/main_window.h"
#include "map/map_window.h"
#include "session/session.h"
#include "window_controls.h"
#include "xvfb_checks.h"
#include "xvfb_window.h"

using palux::test::Ui;

namespace {

using palux::test::Check;

// Formats a rectangle as "x,y wxh", e.g. "0,0 1366x768", for check messages and stderr lines.
QString RectText(const QRect& r) { return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); }

// qWait keeps handling events while it waits, so placement by the window manager and painting can
// finish before the checks and pictures.
void Settle(int ms) { QTest::qWait(ms); }

// The window, with its frame, on the screen.
void CheckOnScreen(QWidget& w, const QString& name) {
    const QRect screen = w.screen()->geometry();
    // frameGeometry includes the window manager's frame, so a title bar pushed off the top fails
    // even when the client area fits.
    Check(screen.contains(w.frameGeometry()), name + " " + RectText(w.frameGeometry()) + " on the screen " + RectText(screen));
}

void SaveScreen(const QString& path) {
    // Window 0 grabs the whole X screen, so each picture shows every window with its frame.
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    Check(shot.save(path), "screen saved to " + path);
}

void Inspect(palux::MainWindow& w, const QString& pngPrefix) {
    const QRect screen = w.screen()->geometry();
    std::fprintf(stderr, "screen %s, available %s\n", qPrintable(RectText(screen)),
                 qPrintable(RectText(w.screen()->availableGeometry())));
    Check(QGuiApplication::platformName() == "xcb", "runs on an X server");
    CheckOnScreen(w, "main window");
    QMenuBar* bar = w.menuBar();
    // The bar's geometry is relative to the main window, so it is mapped to global coordinates
    // before comparing it with the screen.
    const QRect barOnScreen(bar->mapToGlobal(QPoint(0, 0)), bar->size());
    Check(bar->isVisible() && screen.contains(barOnScreen), "menu bar " + RectText(barOnScreen) + " visible");
    auto* scroll = w.findChild<QScrollArea*>(QStringLiteral("ClientScroll"));
    Check(scroll != nullptr, "the layout in a scroll area");
    if (scroll == nullptr) return;
    // Below 900 px, which covers both 768 and 720 screens, a vertical scroll bar is required; on
    // taller screens this check always passes.
    const bool small = screen.height() < 900;
    Check(!small || scroll->verticalScrollBar()->isVisible(), "a vertical scroll bar where the screen is lower than the layout");
    SaveScreen(pngPrefix + "-top.png");

    // Every control of the layout can be brought into view.
    QList<QWidget*> controls;
    for (int i = 0; i < palux::kFieldCount; ++i) {
        controls << Ui(w).Option1()[static_cast<std::size_t>(i)] << Ui(w).Text1()[static_cast<std::size_t>(i)]
                 << Ui(w).Label1()[static_cast<std::size_t>(i)];
    }
    controls << Ui(w).HScroll1() << Ui(w).Text4() << Ui(w).Text2() << Ui(w).Check1() << Ui(w).Check3()
             << Ui(w).Check2() << Ui(w).Command1() << Ui(w).Label4() << Ui(w).Frame1();
    // Those the layout places beyond the client area's edge stay hidden on any screen.
    QWidget* client = Ui(w).ClientArea();
    // Drops controls whose rectangle in client coordinates is not wholly inside the client area,
    // since no scrolling can show them.
    controls.erase(std::remove_if(controls.begin(), controls.end(),
                                  [client](QWidget* c) {
                                      return !client->rect().contains(QRect(c->mapTo(client, QPoint(0, 0)), c->size()));
                                  }),
                   controls.end());
    int unreachable = 0;
    for (QWidget* c : controls) {
        // Zero margins mean the control must fit the viewport exactly, with no slack.
        scroll->ensureWidgetVisible(c, 0, 0);
        // Pending events from the scroll are handled before the control's position is read back.
        QCoreApplication::processEvents();
        const QRect inView(c->mapTo(scroll->viewport(), QPoint(0, 0)), c->size());
        if (!scroll->viewport()->rect().contains(inView)) {
            ++unreachable;
            std::fprintf(stderr, "  %s at %s, viewport %s\n", qPrintable(c->objectName()), qPrintable(RectText(inView)),
                         qPrintable(RectText(scroll->viewport()->rect())));
        }
    }
    // Each control that stays out of view has already been logged with its name and place.
    Check(unreachable == 0, QStringLiteral("%1 controls can all be scrolled into view").arg(controls.size()));
    // Text4 is scrolled into view before the "-bottom" picture is taken.
    scroll->ensureWidgetVisible(Ui(w).Text4(), 0, 0);
    Settle(200);
    SaveScreen(pngPrefix + "-bottom.png");

    // The map window.
    Ui(w).MnuMap()->trigger();
    // The map window is looked up among w's children, so the check fails if the menu action does
    // not create it as one.
    auto* map = w.findChild<palux::MapWindow*>();
    Check(map != nullptr, "map window opened");
    if (map != nullptr) {
        Check(QTest::qWaitForWindowExposed(map), "map window exposed");
        Settle(500);
        CheckOnScreen(*map, "map window");
        SaveScreen(pngPrefix + "-map.png");
        // It is closed before the dialogs open, so it cannot cover them in the dialog picture.
        map->close();
    }
    // The dialogs.
    palux::Info info(&w);
    info.show();
    Check(QTest::qWaitForWindowExposed(&info), "about window exposed");
    Settle(300);
    CheckOnScreen(info, "about window");
    info.close();
    // The connect dialog opens with default link settings.
    palux::ConnectDialog connect(palux::LinkSettings{}, &w);
    connect.show();
    Check(QTest::qWaitForWindowExposed(&connect), "connect dialog exposed");
    Settle(300);
    CheckOnScreen(connect, "connect dialog");
    SaveScreen(pngPrefix + "-dialog.png");
    connect.close();
}

}  // namespace

int main(int argc, char** argv) {
    // Too few arguments exits with 2, distinct from the 1 that failed checks give.
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s LOG PNG_PREFIX\n", argv[0]);
        return 2;
    }
    const QString prefix = QString::fromLocal8Bit(argv[2]);
    const int result = palux::test::RunWithLogShown(argv[0], argv[1], 500, [&](palux::MainWindow& w, palux::Session&) {
        Inspect(w, prefix);
        // The test result is 0 only when no Check has failed, else 1; main prints it and returns
        // it.
        return palux::test::CheckFailures() == 0 ? 0 : 1;
    });
    std::fprintf(stderr, "%s\n", result == 0 ? "all passed" : "FAILED");
    return result;
}
