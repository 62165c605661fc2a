/*
 * Finds the main window's controls for tests by object name each time one is asked for, so nothing
 * is cached and a rebuilt panel is found again. Most lookups search below the client area Form1,
 * while menu actions search the whole window. The map and about windows are looked up among the
 * window's direct children and may be null. Any other control that is missing stops the test
 * program through qFatal.
 */
#include "window_controls.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QtGlobal>

#include "chart/series_chart.h"
#include "map/map_window.h"
#include "presentation/qcp_chart.h"

namespace palux::test {
namespace {

// Returns the first descendant of root of type T with that name; if there is none, the run aborts
// with the name in the message, so callers never get null.
template <typename T>
T* Named(const QObject* root, const QString& name) {
    T* found = root->findChild<T*>(name);
    if (!found) qFatal("no control named %s", qPrintable(name));
    return found;
}

// Collects one control per field, named prefix_index for indexes 0 to kFieldCount - 1: for prefix
// Text1 and field 3 the name is Text1_3.
template <typename T>
std::array<T*, kFieldCount> Row(const QObject* root, const char* prefix) {
    std::array<T*, kFieldCount> row{};
    for (int i = 0; i < kFieldCount; ++i) {
        row[static_cast<std::size_t>(i)] = Named<T>(root, QStringLiteral("%1_%2").arg(QLatin1String(prefix)).arg(i));
    }
    return row;
}

}  // namespace

// The controls lie in the client area "Form1"; other windows (the about
// window, the map) may reuse their names.
QWidget* WindowControls::Client() const { return Named<QWidget>(window_, QStringLiteral("Form1")); }

QAction* WindowControls::Action(const char* name) const { return Named<QAction>(window_, QLatin1String(name)); }

std::array<QRadioButton*, kFieldCount> WindowControls::Option1() const { return Row<QRadioButton>(Client(), "Option1"); }
std::array<QLineEdit*, kFieldCount> WindowControls::Text1() const { return Row<QLineEdit>(Client(), "Text1"); }
std::array<QLabel*, kFieldCount> WindowControls::Label1() const { return Row<QLabel>(Client(), "Label1"); }
QLineEdit* WindowControls::Text4() const { return Named<QLineEdit>(Client(), "Text4"); }
QLineEdit* WindowControls::Text2() const { return Named<QLineEdit>(Client(), "Text2"); }
QLabel* WindowControls::Label4() const { return Named<QLabel>(Client(), "Label4"); }
QPlainTextEdit* WindowControls::Text5() const { return Named<QPlainTextEdit>(Client(), "Text5"); }
QPlainTextEdit* WindowControls::Text3() const { return Named<QPlainTextEdit>(Client(), "Text3"); }
QListWidget* WindowControls::List2() const { return Named<QListWidget>(Client(), "List2"); }
QListWidget* WindowControls::List3() const { return Named<QListWidget>(Client(), "List3"); }
QCheckBox* WindowControls::Check1() const { return Named<QCheckBox>(Client(), "Check1"); }
QCheckBox* WindowControls::Check2() const { return Named<QCheckBox>(Client(), "Check2"); }
QCheckBox* WindowControls::Check3() const { return Named<QCheckBox>(Client(), "Check3"); }
QPushButton* WindowControls::Command1() const { return Named<QPushButton>(Client(), "Command1"); }
QScrollBar* WindowControls::HScroll1() const { return Named<QScrollBar>(Client(), "HScroll1"); }
QGroupBox* WindowControls::Frame1() const { return Named<QGroupBox>(Client(), "Frame1"); }
QLabel* WindowControls::Picture2() const { return Named<QLabel>(Client(), "Picture2"); }
QcpChart* WindowControls::Chart() const { return Named<QcpChart>(Client(), "MSChart1"); }
SeriesChart* WindowControls::ChartView() const { return Named<SeriesChart>(Client(), "SeriesChart"); }
QWidget* WindowControls::ClientArea() const { return Client(); }
QAction* WindowControls::MenuFileOpen() const { return Action("MenuFileOpen"); }
QAction* WindowControls::MenuFileExit() const { return Action("MenuFileExit"); }
QAction* WindowControls::MenuConnect() const { return Action("MenuConnect"); }
QAction* WindowControls::MenuDisconnect() const { return Action("MenuDisconnect"); }
QAction* WindowControls::WriteCSVFile() const { return Action("WriteCSVFile"); }
QAction* WindowControls::WriteTLMFile() const { return Action("WriteTLMFile"); }
QAction* WindowControls::MnuInfo() const { return Action("MnuInfo"); }
QAction* WindowControls::MnuMap() const { return Action("MnuMap"); }

// Null when no MapWindow is a direct child of the window, rather than a fatal stop, so tests can
// check whether the map is open.
MapWindow* WindowControls::Map() const {
    return window_->findChild<MapWindow*>(QString(), Qt::FindDirectChildrenOnly);
}

// Searches only direct children for the object named Info and gives null when it is absent.
QWidget* WindowControls::InfoWindow() const {
    return window_->findChild<QWidget*>(QStringLiteral("Info"), Qt::FindDirectChildrenOnly);
}

// Returns the first checked option button's index, or -1 when none is checked; every row's button
// must exist, or the lookup stops the run.
int WindowControls::SelectedField() const {
    const auto options = Option1();
    for (int i = 0; i < kFieldCount; ++i) {
        if (options[static_cast<std::size_t>(i)]->isChecked()) return i;
    }
    return -1;
}

}  // namespace palux::test
