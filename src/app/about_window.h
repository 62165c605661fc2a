#pragma once

#include <QDialog>
#include <QImage>
#include <QString>

class QGroupBox;
class QLabel;

namespace palux {

// The about window: program name, version line, credits and disclaimer.
// It has no function beyond display and never blocks the main window.
class Info : public QDialog {
    Q_OBJECT
public:
    explicit Info(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;    // program name
    QGroupBox* Frame1 = nullptr;
    QLabel* Label2 = nullptr;    // version line, inside Frame1
    QLabel* Label3 = nullptr;    // credit line
    QLabel* Label10 = nullptr;   // licence line
    QLabel* Label12 = nullptr;   // where the licence text is
    QLabel* Label8 = nullptr;    // call sign
    QLabel* Label6 = nullptr;    // "Homepage:"
    QLabel* Label7 = nullptr;    // "e-mail:"
    QLabel* Label4 = nullptr;    // web address
    QLabel* Label5 = nullptr;    // e-mail address
    QLabel* Label11 = nullptr;   // disclaimer
    QLabel* Image1 = nullptr;    // picture
};

// "Version", the version, four spaces and the release date in parentheses:
// "Version 0.2    (23 May 2016)".
QString InfoVersionLine();

// Where the licence's text is: its page at the GNU project, and the copy a
// Debian system keeps.
QString InfoLicenceText();

// The warranty disclaimer: one paragraph in capitals.
QString InfoDisclaimer();

// The window's picture, drawn here: a small satellite with its solar
// panels over the dark sky and the earth's limb.
QImage DrawInfoPicture(int width, int height);

// Shows the about window of `owner` without blocking: made on first use,
// brought forward when it is already open. Returns it.
Info* ShowInfoWindow(QWidget* owner);

}  // namespace palux
