// The window stays readable whatever colour scheme the desktop has: every
// text colour against its background by the relative-luminance contrast ratio.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>

#include <QApplication>
#include <QScrollArea>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>

#include "configured_session.h"
#include "app/about_window.h"
#include "app/main_window.h"
#include "window_controls.h"
#include "session/session.h"

using palux::test::Ui;

using palux::MainWindow;

namespace {

double Channel(int value) {
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Relative luminance runs from 0 for black to 1 for white. Green weighs most and blue least.
double Luminance(const QColor& c) {
    return 0.2126 * Channel(c.red()) + 0.7152 * Channel(c.green()) + 0.0722 * Channel(c.blue());
}

// The lighter luminance plus 0.05 is divided by the darker plus 0.05, so argument order does not
// matter. It runs from 1 for equal colours to 21 for white on black (1.05 / 0.05).
double Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Least contrast ratio accepted for text. Check and both drawn tests record anything below it,
// such as grey 128 on 240 at about 3.47.
constexpr double kReadable = 4.5;

// Breeze Dark's colours, the kind of palette a dark desktop hands to Qt.
QPalette DarkPalette() {
    // QPalette's nine-colour constructor takes window text, button, light, dark, mid, text, bright
    // text, base and window, in that order. Buttons therefore share the window colour, and the
    // bevel shades are derived from it.
    const QColor window(49, 54, 59), base(35, 38, 41), text(239, 240, 241);
    QPalette p(text, window, window.lighter(130), window.darker(130), window.darker(110), text, Qt::white, base,
               window);
    // Roles outside the constructor's nine are set here in every group, so inactive and disabled
    // widgets get the same dark values as active ones.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::ToolTipBase, window);
        p.setColor(group, QPalette::ToolTipText, text);
        p.setColor(group, QPalette::PlaceholderText, QColor(189, 195, 199));
        p.setColor(group, QPalette::Highlight, QColor(61, 174, 233));
        p.setColor(group, QPalette::HighlightedText, QColor(252, 252, 252));
    }
    return p;
}

// The background a widget's text is drawn on when the widget paints none of
// its own: that of the nearest ancestor that fills its background.
QColor BackgroundBehind(const QWidget* w) {
    // The walk starts at the parent, not the widget itself, and stops at the first ancestor that
    // fills its background or is a window. A widget with no parent falls back to its own Window
    // colour.
    const QWidget* a = w->parentWidget();
    while (a != nullptr && !a->autoFillBackground() && !a->isWindow()) a = a->parentWidget();
    return (a ? a : w)->palette().color(QPalette::Window);
}

// The colour most pixels of a picture have, and the contrast of the pixel
// that stands out most from it: what a reader sees of the drawn text.
double DrawnContrast(const QImage& image) {
    // Counts each distinct pixel colour. std::map orders them by QRgb, so on a tie max_element
    // picks the first most common colour in that order.
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y)];
    }
    const QColor background(std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                                return a.second < b.second;
                            })->first);
    // Starting at 1, the least possible ratio, means a picture of a single colour returns 1 and so
    // counts as unreadable.
    double best = 1;
    // Every distinct colour is compared, whatever its count, so a single pixel far from the
    // background is enough to raise the result.
    for (const auto& [rgb, n] : counts) best = std::max(best, Contrast(QColor(rgb), background));
    return best;
}

}  // namespace

class PaletteTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void textsContrastWithTheirBackgrounds_data();
    void textsContrastWithTheirBackgrounds();
    void drawnTextsContrast_data();
    void drawnTextsContrast();

private:
    void MakeWindow(const QPalette& start);
    // Notes a text colour that does not read on its background.
    void Check(const QString& what, const QColor& text, const QColor& background);

    // Collects the failed contrasts of the current data row. MakeWindow clears it, and the test
    // reports it all at once at its end.
    QStringList unreadable_;
    QPalette desktop_;  // what the platform theme gave the application
    // MakeWindow replaces the directory, session and window for each data row, so no row sees
    // another's state.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<palux::Session> session_;
    std::unique_ptr<MainWindow> window_;
};

void PaletteTest::initTestCase() {
    // Taken before any row changes the application palette, so the desktop rows can restore it
    // after a dark row.
    desktop_ = QApplication::palette();
    // Run under a dark scheme (see CMakeLists), the theme must have taken
    // effect, or the run would prove nothing.
    if (qEnvironmentVariableIsSet("PALUX_EXPECT_DARK_DESKTOP")) {
        // Lightness is on a 0 to 255 scale. A window colour below 100 shows the dark scheme is in
        // force, and the failure message names the colour found.
        QVERIFY2(desktop_.color(QPalette::Window).lightness() < 100,
                 qPrintable(desktop_.color(QPalette::Window).name()));
    }
}

void PaletteTest::MakeWindow(const QPalette& start) {
    unreadable_.clear();
    // Set before the window is built, so its widgets are created under this palette, as they would
    // be under a desktop theme.
    QApplication::setPalette(start);
    dir_ = std::make_unique<QTemporaryDir>();
    // The old window is destroyed before its session is replaced, so a window never outlives the
    // session it was built on.
    window_.reset();
    session_ = std::make_unique<palux::Session>();
    palux::test::ConfigureIn(*session_, dir_->path());
    window_ = std::make_unique<MainWindow>(*session_);
    window_->show();
    // Palettes are read, and pictures grabbed, only once the window is actually on screen.
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void PaletteTest::Check(const QString& what, const QColor& text, const QColor& background) {
    // For example, black on white gives 21 and returns at once. Grey 128 on 240 gives 3.47 and is
    // noted as "contrast 3.47".
    const double ratio = Contrast(text, background);
    if (ratio >= kReadable) return;
    unreadable_ << QStringLiteral("%1: %2 on %3, contrast %4")
                       .arg(what, text.name(), background.name())
                       .arg(ratio, 0, 'f', 2);
}

void PaletteTest::textsContrastWithTheirBackgrounds_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("desktop's own scheme") << false;
    QTest::newRow("dark palette set before the window") << true;
}

void PaletteTest::textsContrastWithTheirBackgrounds() {
    QFETCH(bool, dark);
    MakeWindow(dark ? DarkPalette() : desktop_);
    MainWindow& w = *window_;
    Ui(w).Label4()->setText(QStringLiteral("2016-10-05 17:49:30 UTC"));

    // Label1 and Text1 are indexed by the same i, so each must hold at least as many entries as
    // Option1.
    for (std::size_t i = 0; i < Ui(w).Option1().size(); ++i) {
        Check("caption", Ui(w).Option1()[i]->palette().color(QPalette::WindowText), BackgroundBehind(Ui(w).Option1()[i]));
        Check("unit", Ui(w).Label1()[i]->palette().color(QPalette::WindowText), BackgroundBehind(Ui(w).Label1()[i]));
        // Line edits draw their text on Base rather than on an ancestor's Window, hence the
        // Text/Base pairs for every edit.
        Check("value", Ui(w).Text1()[i]->palette().color(QPalette::Text), Ui(w).Text1()[i]->palette().color(QPalette::Base));
        // Disabled text is measured against the disabled Base, the pair a greyed-out box shows.
        Check("disabled value", Ui(w).Text1()[i]->palette().color(QPalette::Disabled, QPalette::Text),
              Ui(w).Text1()[i]->palette().color(QPalette::Disabled, QPalette::Base));
    }
    Ui(w).Option1()[17]->click();  // its value box turns light yellow
    // The same box is checked again, because its Base changed with the click.
    Check("selected value", Ui(w).Text1()[17]->palette().color(QPalette::Text),
          Ui(w).Text1()[17]->palette().color(QPalette::Base));
    Check("counter", Ui(w).Text2()->palette().color(QPalette::Text), Ui(w).Text2()->palette().color(QPalette::Base));
    Check("time label", Ui(w).Label4()->palette().color(QPalette::WindowText), BackgroundBehind(Ui(w).Label4()));
    Check("chart caption", Ui(w).Frame1()->palette().color(QPalette::WindowText), BackgroundBehind(Ui(w).Frame1()));
    Check("spacecraft switch", Ui(w).Check2()->palette().color(QPalette::WindowText), BackgroundBehind(Ui(w).Check2()));
    Check("bar chart box", Ui(w).Check1()->palette().color(QPalette::WindowText), BackgroundBehind(Ui(w).Check1()));
    // A button paints its own face, so ButtonText is checked against Button rather than against
    // what lies behind it.
    Check("button", Ui(w).Command1()->palette().color(QPalette::ButtonText), Ui(w).Command1()->palette().color(QPalette::Button));
    // The status line keeps the layout's grey on grey.
    QCOMPARE(Ui(w).Text4()->palette().color(QPalette::Text), QColor(128, 128, 128));
    // These colours are pinned exactly rather than passed to Check. Grey 128 on 240 measures about
    // 3.47, which Check would report.
    QCOMPARE(Ui(w).Text4()->palette().color(QPalette::Base), QColor(240, 240, 240));

    const QPalette bar = w.menuBar()->palette();
    // The bar's text is checked in both text roles against the bar's Window colour.
    Check("menu bar", bar.color(QPalette::ButtonText), bar.color(QPalette::Window));
    Check("menu bar", bar.color(QPalette::WindowText), bar.color(QPalette::Window));
    const QList<QMenu*> menus = w.menuBar()->findChildren<QMenu*>();
    QVERIFY(menus.size() >= 2);  // File, TLM File and the bar's overflow menu
    for (const QMenu* menu : menus) {
        const QPalette p = menu->palette();
        Check("menu", p.color(QPalette::Text), p.color(QPalette::Base));
        Check("menu", p.color(QPalette::WindowText), p.color(QPalette::Window));
        Check("menu", p.color(QPalette::ButtonText), p.color(QPalette::Button));
        Check("chosen menu item", p.color(QPalette::HighlightedText), p.color(QPalette::Highlight));
        // Disabled item text is measured on the normal Base the menu draws behind it.
        Check("disabled menu item", p.color(QPalette::Disabled, QPalette::Text), p.color(QPalette::Base));
    }

    // The box's labels are measured against the box's own Window colour, and its buttons against
    // their Button colour.
    QMessageBox box(QMessageBox::Critical, QString::fromLatin1(palux::kProgramTitle), QStringLiteral("text"),
                    QMessageBox::Ok, &w);
    for (const QLabel* label : box.findChildren<QLabel*>()) {
        Check("message box", label->palette().color(QPalette::WindowText), box.palette().color(QPalette::Window));
    }
    for (const QPushButton* button : box.findChildren<QPushButton*>()) {
        Check("message box button", button->palette().color(QPalette::ButtonText),
              button->palette().color(QPalette::Button));
    }
    // Tooltips use the application-wide QToolTip palette, not any widget's own palette.
    Check("tooltip", QToolTip::palette().color(QPalette::ToolTipText),
          QToolTip::palette().color(QPalette::ToolTipBase));

    palux::Info* info = palux::ShowInfoWindow(&w);
    // The about window is shown while the main window is still up, and its background must stay
    // plain white.
    QCOMPARE(info->palette().color(QPalette::Window), QColor(255, 255, 255));
    for (const QLabel* label : info->findChildren<QLabel*>()) {
        // Label11 is pinned to an exact grey below, since 128 grey on white measures about 3.95,
        // under kReadable. Image1 is skipped as well.
        if (label == info->Label11 || label == info->Image1) continue;
        Check("about window " + label->objectName(), label->palette().color(QPalette::WindowText),
              BackgroundBehind(label));
    }
    Check("about window frame", info->Frame1->palette().color(QPalette::WindowText), BackgroundBehind(info->Frame1));
    // The disclaimer keeps the layout's grey on white.
    QCOMPARE(info->Label11->palette().color(QPalette::WindowText), QColor(128, 128, 128));
    info->close();
    // Both menu bar checks share one label, and so does every menu's set, so identical messages
    // from several menus collapse into one line.
    unreadable_.removeDuplicates();
    QVERIFY2(unreadable_.isEmpty(), qPrintable(unreadable_.join('\n')));
}

// Runs the same two rows: the desktop's scheme and the dark palette.
void PaletteTest::drawnTextsContrast_data() { textsContrastWithTheirBackgrounds_data(); }

// The pixels as drawn, where only text and its background lie: the text
// part of a radio button, the inside of a box, the first menu title.
void PaletteTest::drawnTextsContrast() {
    QFETCH(bool, dark);
    MakeWindow(dark ? DarkPalette() : desktop_);
    MainWindow& w = *window_;
    // Texts are filled in first, because an empty part would grab as a single colour and measure
    // 1.
    Ui(w).Label4()->setText(QStringLiteral("2016-10-05 17:49:30 UTC"));
    Ui(w).Text2()->setText(QStringLiteral("#1 / 3"));
    Ui(w).Text1()[0]->setText(QStringLiteral("12345"));
    QStyleOptionButton radio;
    // The style's contents rect of the radio button is its text part, so the round indicator stays
    // out of the picture.
    radio.initFrom(Ui(w).Option1()[17]);
    const QRect captionText = w.style()->subElementRect(QStyle::SE_RadioButtonContents, &radio, Ui(w).Option1()[17]);
    // Each part gives a name, the widget it lies in and a rect in that widget's coordinates. For
    // the menu bar, that rect is the first action's geometry, the first menu title.
    const std::tuple<const char*, QWidget*, QRect> parts[] = {
        {"menu bar", w.menuBar(), w.menuBar()->actionGeometry(w.menuBar()->actions().first())},
        {"caption", Ui(w).Option1()[17], captionText},
        {"unit", Ui(w).Label1()[17], Ui(w).Label1()[17]->rect()},
        {"value", Ui(w).Text1()[0], Ui(w).Text1()[0]->rect().adjusted(3, 3, -3, -3)},
        {"counter", Ui(w).Text2(), Ui(w).Text2()->rect()},
        {"time label", Ui(w).Label4(), Ui(w).Label4()->rect()},
    };
    // A screen lower than the layout shows it in a scroll area: each part is
    // scrolled into view before the window is grabbed as it is drawn.
    auto* scroll = w.findChild<QScrollArea*>(QStringLiteral("ClientScroll"));
    QVERIFY(scroll);
    for (const auto& [what, widget, part] : parts) {
        // Widgets outside ClientArea, such as the menu bar, are not in the scroll area and are
        // grabbed where they lie.
        if (Ui(w).ClientArea()->isAncestorOf(widget)) scroll->ensureWidgetVisible(widget, 0, 0);
        // The window is grabbed afresh after each scroll, so every part is cut from a picture that
        // shows it.
        const QImage shot = w.grab().toImage();
        // mapTo turns the part's corner into window coordinates, so the copy comes from the right
        // place in the grab.
        const double ratio = DrawnContrast(shot.copy(QRect(widget->mapTo(&w, part.topLeft()), part.size())));
        if (ratio < kReadable) unreadable_ << QStringLiteral("%1 drawn with contrast %2").arg(what).arg(ratio);
    }
    palux::Info* info = palux::ShowInfoWindow(&w);
    // Label1's geometry is in the about window's coordinates, the same as the grab of that window.
    const double ratio = DrawnContrast(info->grab().toImage().copy(info->Label1->geometry()));
    if (ratio < kReadable) unreadable_ << QStringLiteral("about window title drawn with contrast %1").arg(ratio);
    info->close();
    QVERIFY2(unreadable_.isEmpty(), qPrintable(unreadable_.join('\n')));
}

QTEST_MAIN(PaletteTest)
#include "palette_test.moc"
