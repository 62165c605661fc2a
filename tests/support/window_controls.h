#pragma once

#include <array>

#include <QString>

#include "decoding/field_table.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QWidget;

namespace palux {
class MapWindow;
class QcpChart;
class SeriesChart;
}  // namespace palux

namespace palux::test {

// The main window's controls for widget tests, found by their object names
// (the window's design names) rather than through the window's interface,
// so that a panel may change how it is built without a test changing. A
// control that cannot be found fails the test at once.
class WindowControls {
public:
    explicit WindowControls(const QWidget& window) : window_(&window) {}

    // The field rows: option button, value box and unit label of field i.
    std::array<QRadioButton*, kFieldCount> Option1() const;
    std::array<QLineEdit*, kFieldCount> Text1() const;
    std::array<QLabel*, kFieldCount> Label1() const;
    QLineEdit* Text4() const;          // status line
    QLineEdit* Text2() const;          // record counter
    QLabel* Label4() const;            // time of the shown record
    QPlainTextEdit* Text5() const;     // paste box
    QPlainTextEdit* Text3() const;     // hex log
    QListWidget* List2() const;        // lengths of pasted lines
    QListWidget* List3() const;        // the selected files
    QCheckBox* Check1() const;         // bar chart
    QCheckBox* Check2() const;         // spacecraft switch
    QCheckBox* Check3() const;         // time axis
    QPushButton* Command1() const;     // screenshot
    QScrollBar* HScroll1() const;      // record scroll bar
    QGroupBox* Frame1() const;         // chart frame
    QLabel* Picture2() const;          // picture box
    QcpChart* Chart() const;           // record-spaced chart
    SeriesChart* ChartView() const;    // time axis, several fields
    QWidget* ClientArea() const;
    QAction* MenuFileOpen() const;
    QAction* MenuFileExit() const;
    QAction* MenuConnect() const;
    QAction* MenuDisconnect() const;
    QAction* WriteCSVFile() const;
    QAction* WriteTLMFile() const;
    QAction* MnuInfo() const;
    QAction* MnuMap() const;
    // The map window and the about window while they are open, else null.
    MapWindow* Map() const;
    QWidget* InfoWindow() const;
    // The field whose option button is selected.
    int SelectedField() const;

private:
    QWidget* Client() const;
    QAction* Action(const char* name) const;

    const QWidget* window_;
};

// Shorthand: the controls of `window`.
inline WindowControls Ui(const QWidget& window) { return WindowControls(window); }

}  // namespace palux::test
