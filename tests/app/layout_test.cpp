/*
 * Checks that the main window's fixed layout gives every caption, value and unit enough room with
 * the fonts it uses, and that FittedWindowSize picks the right window size for a given screen
 * room. initTestCase builds one Session, configured in a temporary folder, and one MainWindow, and
 * the fitting slots share them; QtTest runs initTestCase before any slot, so the window exists by
 * then. fittedWindowSize needs no window and runs once per row of its data table. The helpers ask
 * the style how much room a line edit or check box leaves for text, and compare that with the
 * font's advance of sample strings.
 */
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QtTest>

#include "configured_session.h"
#include "app/main_window.h"
#include "app/window_layout.h"
#include "window_controls.h"
#include "session/session.h"

using palux::test::Ui;

using palux::MainWindow;

namespace {

// Width a line edit has for its text when it shows it from the start.
int TextWidthOf(const QLineEdit* box) {
    // The option is filled as QLineEdit fills it for painting, so the style returns the same
    // contents rectangle the box really draws into.
    QStyleOptionFrame opt;
    opt.initFrom(box);
    opt.rect = box->rect();
    // A frameless box gets no frame width, so its text area is not shrunk by a frame it does not
    // draw.
    opt.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, box) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    QRect r = box->style()->subElementRect(QStyle::SE_LineEditContents, &opt, box);
    r = r.marginsRemoved(box->textMargins());
    // Example: a contents rectangle 100 px wide with no text margins leaves 100 - 2*2 = 96 px for
    // text.
    constexpr int kLineEditMargin = 2;  // QLineEdit's own space on either side
    return r.width() - 2 * kLineEditMargin;
}

// Whether a check box shows its whole caption beside the indicator.
bool CaptionFits(const QCheckBox* box) {
    QStyleOptionButton opt;
    opt.initFrom(box);
    opt.rect = box->rect();
    opt.text = box->text();
    // SE_CheckBoxContents is the room beside the indicator, so only the caption's own width is
    // compared with it.
    const QRect contents = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, box);
    return box->fontMetrics().horizontalAdvance(box->text()) <= contents.width() &&
           box->fontMetrics().height() <= box->height();
}

// A value fits only when its advance fits the text width and one font line fits the box's height.
bool Fits(const QLineEdit* box, const QString& text) {
    return box->fontMetrics().horizontalAdvance(text) <= TextWidthOf(box) &&
           box->fontMetrics().height() <= box->height();
}

}  // namespace

// Every caption, value and unit fits its box with the fonts the window uses.
class LayoutTest : public QObject {
    Q_OBJECT

private slots:
    void fittedWindowSize_data();
    void fittedWindowSize();
    void initTestCase();
    void usesLiberationFonts();
    void captionsFit();
    void unitsFit();
    void longestValuesFit();
    void otherCaptionsFit();

private:
    // Members are destroyed in reverse order, so window_, which is built on *session_, goes before
    // session_, and the temporary folder goes last.
    QTemporaryDir dir_;
    std::unique_ptr<palux::Session> session_;
    std::unique_ptr<MainWindow> window_;
};

void LayoutTest::initTestCase() {
    QVERIFY(dir_.isValid());
    session_ = std::make_unique<palux::Session>();
    palux::test::ConfigureIn(*session_, dir_.path());
    window_ = std::make_unique<MainWindow>(*session_);
}

void LayoutTest::usesLiberationFonts() {
    // QFontInfo reports the font actually matched, so this fails when Liberation Sans is missing
    // and another family stands in.
    QCOMPARE(QFontInfo(Ui(*window_).Option1()[0]->font()).family(), QString("Liberation Sans"));
    QCOMPARE(QFontInfo(Ui(*window_).Text1()[0]->font()).family(), QString("Liberation Sans"));
    // The Text3 box only has to be fixed pitch; any family passes.
    QVERIFY(QFontInfo(Ui(*window_).Text3()->font()).fixedPitch());
}

void LayoutTest::captionsFit() {
    for (QRadioButton* option : Ui(*window_).Option1()) {
        // sizeHint covers the indicator, spacing and caption together, so the whole button must
        // fit its fixed width.
        const QSize hint = option->sizeHint();
        QVERIFY2(hint.width() <= option->width(),
                 qPrintable(QString("%1: %2 > %3").arg(option->text()).arg(hint.width()).arg(option->width())));
        QVERIFY2(option->fontMetrics().height() <= option->height(), qPrintable(option->text()));
    }
}

void LayoutTest::unitsFit() {
    for (QLabel* unit : Ui(*window_).Label1()) {
        QVERIFY2(unit->sizeHint().width() <= unit->width(), qPrintable(unit->text()));
        QVERIFY2(unit->fontMetrics().height() <= unit->height(), qPrintable(unit->text()));
    }
}

void LayoutTest::longestValuesFit() {
    // Wide values go to fields where HasWideValue is true and narrow ones to all others; every
    // string in the chosen list must fit that field's box.
    const QStringList wide{"SchedulePlanningActivity", "AlignmentGroundComm", "12/31/2037 11:59:59 PM",
                           "12/28/2037 10:58:58 PM", "1/24/2048 3:14:07 AM", "31.12.2037 23:59:59",
                           "2037-12-31 23:59:59"};
    const QStringList narrow{"-8000000", "8000000", "-2147483", "50175", "5000.01", "-273.15", "-1234.56",
                             "MAGNETIC", "DETUMB", "False", "True", "-999", "-8000"};
    for (int i = 0; i < palux::kFieldCount; ++i) {
        const QLineEdit* box = Ui(*window_).Text1()[static_cast<std::size_t>(i)];
        for (const QString& text : palux::HasWideValue(i) ? wide : narrow) {
            QVERIFY2(Fits(box, text), qPrintable(QString("field %1: \"%2\" (%3 of %4 px)")
                                                     .arg(i)
                                                     .arg(text)
                                                     .arg(box->fontMetrics().horizontalAdvance(text))
                                                     .arg(TextWidthOf(box))));
        }
    }
    // The counter box must hold the widest counter, five digits on both sides.
    QVERIFY(Fits(Ui(*window_).Text2(), "#10000 / 10000"));
}

void LayoutTest::otherCaptionsFit() {
    MainWindow& w = *window_;
    // Check2 must fit either spacecraft caption, since its text can be either one.
    for (const char* caption : {"Spacecraft ID J (PALUX-1)", "Spacecraft ID K (PALUX-2)"}) {
        Ui(w).Check2()->setText(caption);
        QVERIFY2(CaptionFits(Ui(w).Check2()), caption);
    }
    // Check2 is left with the PALUX-1 caption, because the window is shared with the other slots.
    Ui(w).Check2()->setText("Spacecraft ID J (PALUX-1)");
    QVERIFY(CaptionFits(Ui(w).Check1()));
    // Command1 only has to be wider than a single "S".
    QVERIFY(Ui(w).Command1()->fontMetrics().horizontalAdvance("S") < Ui(w).Command1()->width());
    const QFontMetrics label4(Ui(w).Label4()->font());
    QVERIFY(label4.horizontalAdvance("2016-10-05 17:49:30 UTC") <= Ui(w).Label4()->width());
    QVERIFY(label4.height() <= Ui(w).Label4()->height());
    const QFontMetrics frame(Ui(w).Frame1()->font());
    // The caption has to stay under half of Frame1's width.
    QVERIFY(frame.horizontalAdvance("Solar +X Temp (C)") < Ui(w).Frame1()->width() / 2);
}

// The window on screens of every size: the layout itself where it fits,
// else as much as fits with room for the scroll bars that appear.
void LayoutTest::fittedWindowSize_data() {
    QTest::addColumn<QSize>("room");
    QTest::addColumn<QSize>("expected");
    // Worked cases with a 16 px bar: 1350x720 is lower than 918, so a vertical bar appears and the
    // width becomes 770+16=786 while the height is cut to 720. 700x1000 is narrower than 770, so a
    // horizontal bar makes the height 918+16=934. At 780x600 the height needs a bar, 786 then
    // exceeds 780, and both sides are cut to the room.
    const QSize layout(770, 918);
    QTest::newRow("large screen") << QSize(1904, 1032) << layout;
    QTest::newRow("exactly the layout") << layout << layout;
    QTest::newRow("1366x768") << QSize(1350, 720) << QSize(786, 720);
    QTest::newRow("1280x720") << QSize(1264, 672) << QSize(786, 672);
    QTest::newRow("too narrow only") << QSize(700, 1000) << QSize(700, 934);
    QTest::newRow("too narrow and low") << QSize(700, 600) << QSize(700, 600);
    QTest::newRow("narrower than layout and bar") << QSize(780, 600) << QSize(780, 600);
}

void LayoutTest::fittedWindowSize() {
    QFETCH(QSize, room);
    QFETCH(QSize, expected);
    // The third argument is the scroll bar extent, 16 px in every row.
    QCOMPARE(palux::FittedWindowSize(QSize(770, 918), room, 16), expected);
}

QTEST_MAIN(LayoutTest)
#include "layout_test.moc"
