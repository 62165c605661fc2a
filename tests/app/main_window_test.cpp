/*
 * Drives the main window through its widgets and its session to check the start-up look, the
 * menus, the layout of the field rows, field selection and charting, record scrolling, spacecraft
 * switching, pasting, and opening or dropping log files. Each test gets a fresh temporary folder,
 * session and window from init, and cleanup tears them down window first. Tests write their log
 * files into that folder, and a scripted chooser answers the Open command, so OpenWith sets the
 * answers before it triggers the menu action. Checks read the window through Ui(...) accessors and
 * the session's decoder store, and the test inspects the list of messages the window reports.
 */
#include <memory>
#include <optional>
#include <vector>

#include <QCheckBox>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include "app/file_chooser.h"
#include "app/main_window.h"
#include "app/window_layout.h"
#include "presentation/qcp_chart.h"
#include "test_logs.h"
#include "test_window.h"

using palux::MainWindow;
using palux::test::Ui;
using palux::test::Beacon;
using palux::test::LogEntry;
using palux::test::Stamp;
using palux::test::WriteLog;

namespace {

// Answers the Open dialog from a script: a list of paths, or a cancel.
class ScriptedChooser : public palux::FileChooser {
public:
    // The answers from now on, in order; a cancel after the last.
    void Answer(std::vector<std::optional<QStringList>> answers) {
        // Replacing the script also resets next_, so a new script starts at its first answer even
        // if an older script was not used up.
        answers_ = std::move(answers);
        next_ = 0;
    }
    std::optional<QStringList> ChooseLogs(QWidget*) override {
        // Past the end of the script every call answers a cancel, so an empty script cancels from
        // the first call.
        if (next_ >= answers_.size()) return std::nullopt;
        // The post-increment hands out the current answer and moves on, so each scripted answer is
        // used exactly once.
        return answers_[next_++];
    }

private:
    // The scripted answers: a list is the set of chosen paths, and std::nullopt is a cancelled
    // dialog.
    std::vector<std::optional<QStringList>> answers_;
    // Index of the next answer ChooseLogs hands out; it only grows until Answer resets it.
    std::size_t next_ = 0;
};

// Builds count beacons of one spacecraft numbered firstNumber, firstNumber + 1 and so on, with the
// loop index as the third Beacon argument. For example, Beacons(106, 100, 30) gives numbers 100 to
// 129 with 0 to 29.
std::vector<LogEntry> Beacons(std::uint8_t spacecraft, int firstNumber, int count) {
    std::vector<LogEntry> log;
    for (int i = 0; i < count; ++i) log.push_back(Beacon(spacecraft, firstNumber + i, i));
    return log;
}

// Background colour of a widget's palette, used to tell the highlighted value box (255, 255, 192)
// from the plain white ones.
QColor BaseOf(const QWidget* w) { return w->palette().color(QPalette::Base); }

}  // namespace

// QtTest runs each private slot as one test, calling init before it and cleanup after it.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startsAsDesigned();
    void menusAsDesigned();
    void layoutFollowsTheRowTable();
    void selectingAFieldHighlightsAndPlotsIt();
    void scrollBarShowsRecordsAndWritesCounter();
    void scrollBarKeepsItsKeys();
    void postLoadRefreshPutsScrollAtOne();
    void barChartBoxReplotsSelectedField();
    void spacecraftSwitchReadsLastFileForOtherSpacecraft();
    void spacecraftSwitchBeforeAnyRead();
    void spacecraftSwitchWhenTheFileIsGone();
    void pasteReaderReachesListAndStatusLine();
    void opensChosenFilesInSortedOrder();
    void cancelReadsPreviousSelectionAgain();
    void cancelOnFirstUseReadsNothing();
    void readErrorIsShownAndNextFileRead();
    void readWithoutRecordsEmptiesDisplay();
    void hexLogHoldsDataFramesAndIsEmptiedByOpen();
    void openLogsMakesPathsAbsolute();
    void droppedLogFilesAreOpened();
    void droppedNetworkFilesAreOpenedByTheirContents();
    void sortedSelectionIgnoresCase();

private:
    QString Log(const QString& name, const std::vector<LogEntry>& entries);
    // times says how often the Open action is triggered under one script; triggers beyond the
    // script's answers get a cancel.
    void OpenWith(std::vector<std::optional<QStringList>> answers, int times = 1);

    // Temporary folder that holds the logs a test writes; it is also handed to the window, whose
    // picture folder is this path.
    std::unique_ptr<QTemporaryDir> dir_;
    // Session the window is built on; tests also drive it directly through Open and ScanPaste and
    // read its decoder store.
    std::unique_ptr<palux::Session> session_;
    std::unique_ptr<MainWindow> window_;
    // Shared with the window's StartupOptions, so a test can script answers after the window
    // exists.
    std::shared_ptr<ScriptedChooser> chooser_;
    // The test window fills this with the messages it reports; tests expect it to stay empty
    // unless a read fails.
    QStringList messages_;
};

// Builds fresh objects for every test, so no records, selection or messages carry over from one
// test to the next.
void MainWindowTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    // If the folder cannot be made, the test fails here, before anything is written into it.
    QVERIFY(dir_->isValid());
    session_ = std::make_unique<palux::Session>();
    chooser_ = std::make_shared<ScriptedChooser>();
    palux::StartupOptions options;
    options.fileChooser = chooser_;
    // The window is built on *session_ and the temporary folder, with messages_ collecting its
    // messages and chooser_ answering Open.
    window_ = palux::test::MakeTestWindow(*session_, dir_->path(), messages_, options);
}

// Teardown runs in reverse order of construction. The window was made from *session_, so it goes
// first, and the folder with its files goes last.
void MainWindowTest::cleanup() {
    window_.reset();
    session_.reset();
    dir_.reset();
}

QString MainWindowTest::Log(const QString& name, const std::vector<LogEntry>& entries) {
    const QString path = dir_->filePath(name);
    // qFatal aborts the whole run instead of failing one check, because no test can go on without
    // its log.
    if (!WriteLog(path, entries)) qFatal("cannot write %s", qPrintable(path));
    return path;
}

void MainWindowTest::OpenWith(std::vector<std::optional<QStringList>> answers, int times) {
    chooser_->Answer(std::move(answers));
    // Each trigger asks the chooser once, so with times = 2 the first two answers are consumed in
    // order.
    for (int i = 0; i < times; ++i) Ui(*window_).MenuFileOpen()->trigger();
}

void MainWindowTest::startsAsDesigned() {
    MainWindow& w = *window_;
    QCOMPARE(w.windowTitle(), QString("PALUX Telemetry Decoder (QX7VB)"));
    QCOMPARE(w.palette().color(QPalette::Window), QColor(240, 240, 240));
    QCOMPARE(w.minimumSize(), w.maximumSize());  // not resizable
    QVERIFY(Ui(w).ClientArea()->width() >= 770);
    QVERIFY(Ui(w).ClientArea()->height() >= 876);

    // Field 0 is the selected field at start, and every other option button is unchecked.
    QVERIFY(Ui(w).Option1()[0]->isChecked());
    for (int i = 1; i < palux::kFieldCount; ++i) QVERIFY(!Ui(w).Option1()[static_cast<std::size_t>(i)]->isChecked());
    QCOMPARE(Ui(w).Option1()[17]->text(), QString("Neg Packet"));
    QCOMPARE(Ui(w).Label1()[17]->text(), QString("cnt"));
    QCOMPARE(Ui(w).Label1()[39]->text(), QString::fromUtf8("µT"));
    // Field 0 has no unit, so its label is empty.
    QCOMPARE(Ui(w).Label1()[0]->text(), QString());
    for (QLineEdit* box : Ui(w).Text1()) QVERIFY(box->text().isEmpty());

    QVERIFY(Ui(w).Check1()->isChecked());
    QCOMPARE(Ui(w).Check1()->text(), QString("B"));
    QVERIFY(Ui(w).Check2()->isChecked());
    QCOMPARE(Ui(w).Check2()->text(), QString("Spacecraft ID J (PALUX-1)"));
    QVERIFY(Ui(w).Check2()->font().bold());
    QCOMPARE(Ui(w).Check2()->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QVERIFY(Ui(w).Label4()->font().bold());
    QVERIFY(Ui(w).Frame1()->font().bold());
    QCOMPARE(Ui(w).Chart()->toolTip(), QString("graphical value"));
    QCOMPARE(Ui(w).Command1()->text(), QString("S"));
    QVERIFY(Ui(w).Text4()->isReadOnly());
    QVERIFY(!Ui(w).Text4()->hasFrame());
    QCOMPARE(Ui(w).Text4()->palette().color(QPalette::Text), QColor(128, 128, 128));
    QCOMPARE(Ui(w).Text4()->palette().color(QPalette::Base), QColor(240, 240, 240));
    QVERIFY(Ui(w).Text2()->isReadOnly());
    QVERIFY(Ui(w).Text2()->alignment() & Qt::AlignRight);
    QVERIFY(Ui(w).Text2()->text().isEmpty());
    QVERIFY(Ui(w).Text4()->text().isEmpty());
    // With no records the scroll bar still spans 1 to 1, never 0.
    QCOMPARE(Ui(w).HScroll1()->minimum(), 1);
    QCOMPARE(Ui(w).HScroll1()->maximum(), 1);
    QCOMPARE(Ui(w).HScroll1()->value(), 1);
    QCOMPARE(Ui(w).HScroll1()->orientation(), Qt::Horizontal);

    QCOMPARE(Ui(w).SelectedField(), 0);
    // The checked Check2 goes with spacecraft ID 106 in the decoder at start.
    QCOMPARE(session_->Decoder().SpacecraftId, std::uint8_t{106});
    // The picture folder is the window's folder with a trailing slash.
    QCOMPARE(session_->PictureFolder(), dir_->path() + "/");
    QVERIFY(!Ui(w).Picture2()->isVisibleTo(&w));
    QVERIFY(Ui(w).Text5()->tabChangesFocus());
}

void MainWindowTest::menusAsDesigned() {
    const QList<QAction*> top = window_->menuBar()->actions();
    QCOMPARE(top.size(), 4);  // and "Map" after "Info"
    QCOMPARE(top[0]->text(), QString("File"));
    QCOMPARE(top[1]->text(), QString("TLM File"));
    QCOMPARE(top[2]->text(), QString("Info"));
    QVERIFY(top[2]->menu() == nullptr);  // a command on the bar itself
    QCOMPARE(top[2], Ui(*window_).MnuInfo());
    QCOMPARE(top[3], Ui(*window_).MnuMap());
    const QList<QAction*> file = top[0]->menu()->actions();
    QCOMPARE(file.size(), 4);  // the link to a TNC between Open and Exit
    QCOMPARE(file[0]->text(), QString("Open"));
    QCOMPARE(file[1]->text(), QString("Connect to TNC..."));
    QCOMPARE(file[2]->text(), QString("Disconnect"));
    QCOMPARE(file[3]->text(), QString("Exit"));
    const QList<QAction*> tlm = top[1]->menu()->actions();
    QCOMPARE(tlm.size(), 2);
    QCOMPARE(tlm[0]->text(), QString("Write CSV File"));
    QCOMPARE(tlm[1]->text(), QString("Write TLM File"));
}

void MainWindowTest::layoutFollowsTheRowTable() {
    const MainWindow& w = *window_;
    const QWidget* client = Ui(w).ClientArea();
    // Spot checks in pixels (15 twips each): first rows, a narrow caption, a
    // wide value box with its unit label out of sight, the last row of column 3.
    QCOMPARE(Ui(w).Option1()[0]->geometry(), QRect(8, 16, 121, 17));
    QCOMPARE(Ui(w).Text1()[0]->geometry(), QRect(136, 16, 73, 19));
    QCOMPARE(Ui(w).Label1()[0]->geometry(), QRect(216, 16, 33, 17));
    // Rows are 16 px apart: Option1[3] sits three rows below Option1[0], at 16 + 3 * 16 = 64.
    QCOMPARE(Ui(w).Option1()[3]->geometry(), QRect(8, 64, 113, 17));
    // The second column starts with index 42, at x = 264 in the first row.
    QCOMPARE(Ui(w).Option1()[42]->geometry(), QRect(264, 16, 113, 17));
    QCOMPARE(Ui(w).Text1()[1]->geometry(), QRect(136, 32, 121, 19));
    QCOMPARE(Ui(w).Option1()[94]->geometry().topLeft(), QPoint(520, 16 * 29));
    QCOMPARE(Ui(w).Option1()[32]->geometry().topLeft(), QPoint(8, 16 * 33));
    QCOMPARE(Ui(w).Option1()[74]->geometry().topLeft(), QPoint(264, 16 * 33));
    QCOMPARE(Ui(w).Option1()[80]->geometry().topLeft(), QPoint(520, 16 * 26));
    QCOMPARE(Ui(w).HScroll1()->geometry(), QRect(680, 848, 89, 25));
    QCOMPARE(Ui(w).Frame1()->geometry(), QRect(8, 560, 761, 281));
    QCOMPARE(Ui(w).Chart()->geometry(), QRect(8, 16, 745, 257));

    const QRect visible = client->rect();
    // Every option button and value box lies wholly inside the client area, and a unit label is
    // visible exactly when HasWideValue is false for its field.
    for (int i = 0; i < palux::kFieldCount; ++i) {
        const auto idx = static_cast<std::size_t>(i);
        QVERIFY2(visible.contains(Ui(w).Option1()[idx]->geometry()), qPrintable(QString::number(i)));
        QVERIFY2(visible.contains(Ui(w).Text1()[idx]->geometry()), qPrintable(QString::number(i)));
        const bool hiddenUnit = palux::HasWideValue(i);
        QCOMPARE(visible.intersects(Ui(w).Label1()[idx]->geometry()), !hiddenUnit);
    }
    QCOMPARE(Ui(w).Label1()[94]->text(), QString());
    QCOMPARE(Ui(w).Label1()[1]->text(), QString("s"));  // out of sight, but it holds its unit
    for (const QWidget* c : std::initializer_list<const QWidget*>{Ui(w).Check2(), Ui(w).Label4(), Ui(w).Frame1(), Ui(w).Command1(),
                                                                 Ui(w).Text4(), Ui(w).Text2(), Ui(w).HScroll1()}) {
        QVERIFY2(visible.contains(c->geometry()), qPrintable(c->objectName()));
    }
    // These controls sit at or beyond the right edge of the client area, so they are out of sight.
    for (const QWidget* c : std::initializer_list<const QWidget*>{Ui(w).Text5(), Ui(w).List2(), Ui(w).Text3(), Ui(w).List3(),
                                                                 Ui(w).Picture2()}) {
        QVERIFY2(c->geometry().left() >= visible.right(), qPrintable(c->objectName()));
    }
    // The controls of one row lie side by side; boxes of neighbouring rows
    // overlap by no more than the 3 px by which a value box is higher than
    // the row pitch, and a lower row lies on top of the row above.
    std::vector<std::pair<int, QWidget*>> cells;  // (row top, control)
    // Each cell is keyed by the top of its row's option button, so the controls of one row share a
    // key; hidden unit labels are left out.
    for (int i = 0; i < palux::kFieldCount; ++i) {
        const auto idx = static_cast<std::size_t>(i);
        cells.emplace_back(Ui(w).Option1()[idx]->y(), Ui(w).Option1()[idx]);
        cells.emplace_back(Ui(w).Option1()[idx]->y(), Ui(w).Text1()[idx]);
        if (!palux::HasWideValue(i)) cells.emplace_back(Ui(w).Option1()[idx]->y(), Ui(w).Label1()[idx]);
    }
    const QObjectList stacking = Ui(w).ClientArea()->children();  // bottom to top
    // Every pair of cells is compared once, and pairs that do not overlap are skipped.
    for (std::size_t a = 0; a < cells.size(); ++a) {
        for (std::size_t b = a + 1; b < cells.size(); ++b) {
            const QRect overlap = cells[a].second->geometry() & cells[b].second->geometry();
            if (overlap.isEmpty()) continue;
            const QString pair = cells[a].second->objectName() + " " + cells[b].second->objectName();
            // Two overlapping controls must come from different rows.
            QVERIFY2(cells[a].first != cells[b].first, qPrintable(pair));
            QVERIFY2(overlap.height() <= 3, qPrintable(pair));
            const auto& upper = cells[a].first < cells[b].first ? cells[a] : cells[b];
            const auto& lower = cells[a].first < cells[b].first ? cells[b] : cells[a];
            // indexOf gives each control's place in the stacking order; the lower row's control
            // needs the larger index so it is painted over the upper one.
            QVERIFY2(stacking.indexOf(lower.second) > stacking.indexOf(upper.second), qPrintable(pair));
        }
    }
}

void MainWindowTest::selectingAFieldHighlightsAndPlotsIt() {
    MainWindow& w = *window_;
    // A click inside the left part of the button selects field 17 the way a user would.
    QTest::mouseClick(Ui(w).Option1()[17], Qt::LeftButton, {}, QPoint(5, 8));
    QCOMPARE(Ui(w).SelectedField(), 17);
    for (int i = 0; i < palux::kFieldCount; ++i) {
        const auto idx = static_cast<std::size_t>(i);
        // Only the selected field's value box gets the light yellow background; all the others
        // stay white.
        QCOMPARE(BaseOf(Ui(w).Text1()[idx]), i == 17 ? QColor(255, 255, 192) : QColor(255, 255, 255));
        QCOMPARE(Ui(w).Option1()[idx]->isChecked(), i == 17);
    }
    QCOMPARE(Ui(w).Frame1()->title(), QString("Neg Packet (cnt)"));
    // No records are loaded yet, so the chart has no rows.
    QCOMPARE(Ui(w).Chart()->RowCount(), 0);

    // With records the chart shows that field's values.
    OpenWith({QStringList{Log("a.kss", {Beacon(106, 1, 5), Beacon(106, 2, 7), Beacon(106, 3, 9)})}});
    QCOMPARE(Ui(w).Frame1()->title(), QString("Neg Packet (cnt)"));  // the refresh plots the chosen field
    QTest::mouseClick(Ui(w).Option1()[17], Qt::LeftButton, {}, QPoint(5, 8));
    QCOMPARE(Ui(w).Frame1()->title(), QString("Neg Packet (cnt)"));
    // Three records give three chart rows, counted from 1. In this data the third Beacon argument
    // is field 17's value, so rows 1 and 3 hold 5 and 9.
    QCOMPARE(Ui(w).Chart()->RowCount(), 3);
    QCOMPARE(Ui(w).Chart()->Value(1), 5.0);
    QCOMPARE(Ui(w).Chart()->Value(3), 9.0);
    // Another field moves the highlight.
    QTest::mouseClick(Ui(w).Option1()[93], Qt::LeftButton, {}, QPoint(5, 8));
    QCOMPARE(BaseOf(Ui(w).Text1()[17]), QColor(255, 255, 255));
    QCOMPARE(BaseOf(Ui(w).Text1()[93]), QColor(255, 255, 192));
    // The frame title is the field's caption followed by its unit in parentheses.
    QCOMPARE(Ui(w).Frame1()->title(), QString("Battery Volt (V)"));
}

void MainWindowTest::scrollBarShowsRecordsAndWritesCounter() {
    MainWindow& w = *window_;
    // The first stamp carries fractional seconds, which Label4 drops. Beacons 10 to 14 follow that
    // stamp, and beacon 15 follows a second stamp.
    std::vector<LogEntry> log{Stamp("2016-10-05 17:49:30.125")};
    for (int i = 0; i < 5; ++i) log.push_back(Beacon(106, 10 + i));
    log.push_back(Stamp("2016-10-05 18:00:01"));
    log.push_back(Beacon(106, 15));
    OpenWith({QStringList{Log("s.kss", log)}});
    // Stamps are not records: six beacons give six records and a scroll range of 1 to 6.
    QCOMPARE(session_->Decoder().Store.RecordCount, 6);
    QCOMPARE(Ui(w).HScroll1()->maximum(), 6);
    QCOMPARE(Ui(w).HScroll1()->value(), 1);
    QCOMPARE(Ui(w).Text2()->text(), QString("#1 / 6"));
    QCOMPARE(Ui(w).Text1()[0]->text(), QString("10"));
    QCOMPARE(Ui(w).Label4()->text(), QString("2016-10-05 17:49:30 UTC"));

    // Setting the value directly shows record 3, whose message number is 10 + 2 = 12.
    Ui(w).HScroll1()->setValue(3);
    QCOMPARE(Ui(w).Text2()->text(), QString("#3 / 6"));
    QCOMPARE(Ui(w).Text1()[0]->text(), QString("12"));
    Ui(w).HScroll1()->setValue(6);
    QCOMPARE(Ui(w).Text2()->text(), QString("#6 / 6"));
    QCOMPARE(Ui(w).Text1()[0]->text(), QString("15"));
    // Record 6 comes after the second stamp, so Label4 shows that stamp's time.
    QCOMPARE(Ui(w).Label4()->text(), QString("2016-10-05 18:00:01 UTC"));
    // Field 15 is shown as the text False rather than as a number.
    QCOMPARE(Ui(w).Text1()[15]->text(), QString("False"));
}

void MainWindowTest::scrollBarKeepsItsKeys() {
    MainWindow& w = *window_;
    OpenWith({QStringList{Log("k.kss", Beacons(106, 100, 30))}});
    // Key presses need a shown, exposed window with the scroll bar focused.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    Ui(w).HScroll1()->setFocus();
    // StrongFocus lets the bar take focus by tab and by click, so the arrow keys reach it.
    QCOMPARE(Ui(w).HScroll1()->focusPolicy(), Qt::StrongFocus);
    QTest::keyClick(Ui(w).HScroll1(), Qt::Key_Right);
    QTest::keyClick(Ui(w).HScroll1(), Qt::Key_Right);
    // Each Right arrow steps one record, from 1 to 2 to 3.
    QCOMPARE(Ui(w).HScroll1()->value(), 3);
    QTest::keyClick(Ui(w).HScroll1(), Qt::Key_Left);
    QCOMPARE(Ui(w).HScroll1()->value(), 2);
    QCOMPARE(Ui(w).Text1()[0]->text(), QString("101"));
    QCOMPARE(Ui(w).Text2()->text(), QString("#2 / 30"));
    QTest::keyClick(Ui(w).HScroll1(), Qt::Key_PageDown);
    // Page Down moves ten records, from 2 to 12; End and Home then jump to 30 and 1.
    QCOMPARE(Ui(w).HScroll1()->value(), 12);
    QTest::keyClick(Ui(w).HScroll1(), Qt::Key_End);
    QCOMPARE(Ui(w).HScroll1()->value(), 30);
    QCOMPARE(Ui(w).Text2()->text(), QString("#30 / 30"));
    QTest::keyClick(Ui(w).HScroll1(), Qt::Key_Home);
    QCOMPARE(Ui(w).HScroll1()->value(), 1);
    // Record 1 holds the first message number, 100.
    QCOMPARE(Ui(w).Text1()[0]->text(), QString("100"));
}

void MainWindowTest::postLoadRefreshPutsScrollAtOne() {
    MainWindow& w = *window_;
    const QString path = Log("p.kss", Beacons(106, 1, 8));
    // Two answers but only one trigger: the first read uses the first answer, and the next trigger
    // below takes the second answer, the same file again.
    OpenWith({QStringList{path}, QStringList{path}}, 1);
    Ui(w).HScroll1()->setValue(7);
    QCOMPARE(Ui(w).Text1()[0]->text(), QString("7"));
    Ui(w).MenuFileOpen()->trigger();
    // A fresh read puts the bar back at record 1 even though it stood at 7.
    QCOMPARE(Ui(w).HScroll1()->value(), 1);
    QCOMPARE(Ui(w).Text2()->text(), QString("#1 / 8"));
    QCOMPARE(Ui(w).Text1()[0]->text(), QString("1"));
    // A read's refresh plots the chosen field and leaves the selection as it is.
    QTest::mouseClick(Ui(w).Option1()[17], Qt::LeftButton, {}, QPoint(5, 8));
    // This third trigger finds the script used up and gets a cancel, which reads the previous
    // selection again.
    Ui(w).MenuFileOpen()->trigger();
    QCOMPARE(Ui(w).HScroll1()->value(), 1);
    QCOMPARE(Ui(w).Frame1()->title(), QString("Neg Packet (cnt)"));
    QCOMPARE(Ui(w).SelectedField(), 17);
    QVERIFY(Ui(w).Option1()[17]->isChecked());
    QCOMPARE(BaseOf(Ui(w).Text1()[17]), QColor(255, 255, 192));
}

void MainWindowTest::barChartBoxReplotsSelectedField() {
    MainWindow& w = *window_;
    // After a read the chart starts as a bar chart, with Check1 checked.
    OpenWith({QStringList{Log("c.kss", Beacons(106, 1, 4))}});
    QCOMPARE(Ui(w).Chart()->Kind(), palux::ChartKind::Bar2d);
    // Field 17 selected: the chart shows it, also after a refresh.
    QTest::mouseClick(Ui(w).Option1()[17], Qt::LeftButton, {}, QPoint(5, 8));
    // An empty paste passes through the session again, and the chart must still show field 17
    // afterwards.
    session_->ScanPaste({});
    QCOMPARE(Ui(w).Frame1()->title(), QString("Neg Packet (cnt)"));
    QTest::mouseClick(Ui(w).Check1(), Qt::LeftButton, {}, QPoint(5, 8));
    QVERIFY(!Ui(w).Check1()->isChecked());
    // Unchecking Check1 turns the chart into a line chart but keeps the plotted field.
    QCOMPARE(Ui(w).Chart()->Kind(), palux::ChartKind::Line2d);
    QCOMPARE(Ui(w).Frame1()->title(), QString("Neg Packet (cnt)"));
    QTest::mouseClick(Ui(w).Check1(), Qt::LeftButton, {}, QPoint(5, 8));
    QCOMPARE(Ui(w).Chart()->Kind(), palux::ChartKind::Bar2d);
}

void MainWindowTest::spacecraftSwitchReadsLastFileForOtherSpacecraft() {
    MainWindow& w = *window_;
    // Spacecraft 106 has beacons 1, 3, 6 and 7, and spacecraft 107 has beacons 2, 4 and 5, so the
    // two reads give 4 and 3 records.
    const QString mixed = Log("mixed.kss", {Beacon(106, 1), Beacon(107, 2), Beacon(106, 3), Beacon(107, 4),
                                            Beacon(107, 5), Beacon(106, 6), Beacon(106, 7)});
    OpenWith({QStringList{mixed}});
    QCOMPARE(session_->Decoder().Store.RecordCount, 4);
    // Moving off record 1 lets the test show that the switch resets the bar.
    Ui(w).HScroll1()->setValue(3);

    // Clicking Check2 switches the decoder to spacecraft 107 and reads the current file again
    // under that ID.
    QTest::mouseClick(Ui(w).Check2(), Qt::LeftButton, {}, QPoint(5, 8));
    QVERIFY(!Ui(w).Check2()->isChecked());
    QCOMPARE(Ui(w).Check2()->text(), QString("Spacecraft ID K (PALUX-2)"));
    QCOMPARE(session_->Decoder().SpacecraftId, std::uint8_t{107});
    QCOMPARE(session_->Decoder().Store.RecordCount, 3);
    QCOMPARE(Ui(w).HScroll1()->maximum(), 3);
    QCOMPARE(Ui(w).Text2()->text(), QString("#1 / 3"));
    // Record 1 for spacecraft 107 is beacon 2.
    QCOMPARE(Ui(w).Text1()[0]->text(), QString("2"));
    QCOMPARE(Ui(w).Chart()->RowCount(), 3);

    QTest::mouseClick(Ui(w).Check2(), Qt::LeftButton, {}, QPoint(5, 8));
    QCOMPARE(Ui(w).Check2()->text(), QString("Spacecraft ID J (PALUX-1)"));
    QCOMPARE(session_->Decoder().SpacecraftId, std::uint8_t{106});
    QCOMPARE(session_->Decoder().Store.RecordCount, 4);
    // Switching back and forth on a file that still exists reports nothing.
    QVERIFY(messages_.isEmpty());
}

void MainWindowTest::spacecraftSwitchBeforeAnyRead() {
    MainWindow& w = *window_;
    QTest::mouseClick(Ui(w).Check2(), Qt::LeftButton, {}, QPoint(5, 8));
    QCOMPARE(session_->Decoder().SpacecraftId, std::uint8_t{107});
    // Nothing was read yet: reading the empty path again fails, and the
    // reader's message says so.
    QCOMPARE(messages_.size(), 1);
    QVERIFY(messages_[0].startsWith("The following error occured: \r\nError # 53\r\n"));
    QCOMPARE(session_->Decoder().Store.RecordCount, 0);
    QCOMPARE(Ui(w).Text2()->text(), QString("#0 / 0"));
    QCOMPARE(Ui(w).Chart()->RowCount(), 0);
}

void MainWindowTest::spacecraftSwitchWhenTheFileIsGone() {
    MainWindow& w = *window_;
    const QString path = Log("gone.kss", {Beacon(106, 1), Beacon(107, 2), Beacon(106, 3)});
    OpenWith({QStringList{path}});
    Ui(w).HScroll1()->setValue(2);
    // The file is deleted before the switch so that the reread fails.
    QVERIFY(QFile::remove(path));
    QTest::mouseClick(Ui(w).Check2(), Qt::LeftButton, {}, QPoint(5, 8));
    QCOMPARE(messages_.size(), 1);
    QVERIFY(messages_[0].startsWith("The following error occured: "));
    // The display follows the store, which holds nothing now.
    QCOMPARE(session_->Decoder().Store.RecordCount, 0);
    QCOMPARE(Ui(w).Text2()->text(), QString("#0 / 0"));
    QCOMPARE(Ui(w).HScroll1()->value(), 1);
    for (QLineEdit* box : Ui(w).Text1()) QVERIFY(box->text().isEmpty());
    QCOMPARE(Ui(w).Chart()->RowCount(), 0);
    // After the failed read, no override cursor is left set.
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
}

void MainWindowTest::pasteReaderReachesListAndStatusLine() {
    MainWindow& w = *window_;
    // A single pasted line of 218 characters puts two entries into List2.
    session_->ScanPaste(std::string(218, 'x') + "\r\n");
    QCOMPARE(Ui(w).List2()->count(), 2);
    QCOMPARE(Ui(w).List2()->item(0)->text(), QString("218"));
    QCOMPARE(Ui(w).List2()->item(1)->text(), QString("0"));
    // This line is 6 + 600 = 606 characters, over the 488 limit, so nothing is decoded and the
    // status line says so.
    session_->ScanPaste("PALUXR" + std::string(600, 'y'));
    QCOMPARE(Ui(w).Text4()->text(), QString("0 beacons pasted; Pasted line 1 is longer than 488 characters; not decoded"));
}

void MainWindowTest::opensChosenFilesInSortedOrder() {
    MainWindow& w = *window_;
    const QString b = Log("b.kss", {Beacon(106, 20), Beacon(106, 21)});
    const QString a = Log("A.kss", {Beacon(106, 1), Beacon(106, 2), Beacon(106, 3)});
    // The chooser returns b before A, but A.kss sorts first when case is ignored, so values 1, 2
    // and 3 come before 20 and 21.
    OpenWith({QStringList{b, a}});
    const palux::RecordStore& store = session_->Decoder().Store;
    QCOMPARE(store.RecordCount, 5);
    const double expected[] = {1, 2, 3, 20, 21};
    for (int n = 1; n <= 5; ++n) QCOMPARE(store.Record(n).Value[0], expected[n - 1]);
    // CurrentFile is the last file read, b, while Selection holds the sorted list.
    QCOMPARE(session_->CurrentFile(), b);
    QCOMPARE(session_->Selection(), (QStringList{a, b}));
    QCOMPARE(Ui(w).List3()->count(), 2);
    QCOMPARE(Ui(w).List3()->item(0)->text(), a);
    QCOMPARE(Ui(w).Text4()->text(), QString("5 beacons of PALUX-1"));  // what the read found
    QCOMPARE(Ui(w).Text2()->text(), QString("#1 / 5"));
    QCOMPARE(Ui(w).HScroll1()->maximum(), 5);
}

void MainWindowTest::cancelReadsPreviousSelectionAgain() {
    const QString one = Log("one.kss", Beacons(106, 1, 2));
    const QString two = Log("two.kss", Beacons(106, 10, 3));
    const QString three = Log("Three.kss", Beacons(106, 20, 1));
    // The first trigger reads one, Three and two in case-insensitive order; the second trigger
    // gets a cancel and reads the same selection again.
    OpenWith({QStringList{two, one, three}, std::nullopt}, 2);
    QCOMPARE(session_->Decoder().Store.RecordCount, 6);  // read once more into an emptied store
    QCOMPARE(session_->Selection(), (QStringList{one, three, two}));
    QCOMPARE(session_->CurrentFile(), two);
    // Record 1 comes from one.kss, and record 3 is the single beacon of Three.kss, number 20.
    QCOMPARE(session_->Decoder().Store.Record(1).Value[0], 1.0);
    QCOMPARE(session_->Decoder().Store.Record(3).Value[0], 20.0);
}

void MainWindowTest::cancelOnFirstUseReadsNothing() {
    MainWindow& w = *window_;
    // A cancel with no earlier selection reads nothing and reports nothing.
    OpenWith({std::nullopt});
    QCOMPARE(session_->Decoder().Store.RecordCount, 0);
    QVERIFY(session_->Selection().isEmpty());
    QVERIFY(session_->CurrentFile().isEmpty());
    QVERIFY(messages_.isEmpty());
    // The counter is left blank rather than showing #0 / 0.
    QVERIFY(Ui(w).Text2()->text().isEmpty());
}

void MainWindowTest::readErrorIsShownAndNextFileRead() {
    MainWindow& w = *window_;
    // a_missing.kss is never written, and it sorts before b_good.kss, so the failing read comes
    // first.
    const QString missing = dir_->filePath("a_missing.kss");
    const QString good = Log("b_good.kss", Beacons(106, 1, 3));
    OpenWith({QStringList{good, missing}});
    // The missing file yields exactly one message, and the good file after it is still read.
    QCOMPARE(messages_.size(), 1);
    QVERIFY2(messages_[0].startsWith("The following error occured: \r\nError # "), qPrintable(messages_[0]));
    QCOMPARE(session_->Decoder().Store.RecordCount, 3);
    QCOMPARE(session_->CurrentFile(), good);
    QCOMPARE(Ui(w).Text2()->text(), QString("#1 / 3"));
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);  // the wait cursor is gone
}

void MainWindowTest::readWithoutRecordsEmptiesDisplay() {
    MainWindow& w = *window_;
    // j.kss holds a beacon of spacecraft 106 and k.kss one of spacecraft 107. The decoder stays on
    // 106, so reading k.kss finds no records.
    OpenWith({QStringList{Log("j.kss", {Stamp("2016-10-05 17:49:30"), Beacon(106, 5)})},
              QStringList{Log("k.kss", {Stamp("2016-10-06 10:00:00"), Beacon(107, 6)})}});
    QCOMPARE(Ui(w).Text1()[0]->text(), QString("5"));
    QVERIFY(!Ui(w).Label4()->text().isEmpty());
    QCOMPARE(Ui(w).Chart()->RowCount(), 1);
    // This trigger takes the second answer, k.kss.
    Ui(w).MenuFileOpen()->trigger();
    QCOMPARE(session_->Decoder().Store.RecordCount, 0);
    for (QLineEdit* box : Ui(w).Text1()) QVERIFY(box->text().isEmpty());
    QVERIFY(Ui(w).Label4()->text().isEmpty());
    QCOMPARE(Ui(w).Chart()->RowCount(), 0);
    // The title is that of field 0, which is still the selected field and has no unit.
    QCOMPARE(Ui(w).Frame1()->title(), QString("Message Number"));
    QCOMPARE(Ui(w).HScroll1()->minimum(), 1);
    QCOMPARE(Ui(w).HScroll1()->maximum(), 1);
    QCOMPARE(Ui(w).Text2()->text(), QString("#0 / 0"));
    // Scrolling has nothing to show either.
    Ui(w).HScroll1()->setValue(1);
    // Neither setting the value nor a Right key brings back any value.
    QTest::keyClick(Ui(w).HScroll1(), Qt::Key_Right);
    for (QLineEdit* box : Ui(w).Text1()) QVERIFY(box->text().isEmpty());
}

void MainWindowTest::hexLogHoldsDataFramesAndIsEmptiedByOpen() {
    MainWindow& w = *window_;
    const QString first = Log("h1.kss", {Stamp("2016-10-05 17:49:30"), Beacon(106, 1), Beacon(107, 2)});
    const QString second = Log("h2.kss", {Beacon(106, 3)});
    // Only the first answer is used here; the trigger further down takes the second.
    OpenWith({QStringList{first}, QStringList{second}});
    QStringList lines = session_->HexLogText().split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);  // both beacons, not the timestamp
    QVERIFY(lines[0].startsWith("00 41 41 "));
    // Each line has three characters per byte, so a 218-byte beacon gives 218 * 3 characters.
    QCOMPARE(lines[0].size(), 218 * 3);
    QVERIFY(lines[1].contains(" 28 6B "));  // spacecraft K
    // The box itself is filled only when someone looks at it.
    QVERIFY(Ui(w).Text3()->toPlainText().isEmpty());
    // A focus-in event sent straight to Text3 fills it without showing the window.
    QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(Ui(w).Text3(), &focus);
    QCOMPARE(Ui(w).Text3()->toPlainText().split('\n', Qt::SkipEmptyParts), lines);

    Ui(w).MenuFileOpen()->trigger();
    lines = session_->HexLogText().split('\n', Qt::SkipEmptyParts);
    // Open empties the hex log first, so only the single beacon of h2.kss remains, and the box is
    // emptied too.
    QCOMPARE(lines.size(), 1);
    QVERIFY(Ui(w).Text3()->toPlainText().isEmpty());
}

void MainWindowTest::openLogsMakesPathsAbsolute() {
    Log("rel.kss", Beacons(106, 1, 2));
    // The working directory is changed only around Open and restored before the checks, so later
    // tests see the old directory.
    const QString old = QDir::currentPath();
    QDir::setCurrent(dir_->path());
    session_->Open({"rel.kss"});
    QDir::setCurrent(old);
    // The relative name was resolved against the directory that was current at Open time.
    QCOMPARE(session_->CurrentFile(), QFileInfo(dir_->filePath("rel.kss")).absoluteFilePath());
    QCOMPARE(session_->Decoder().Store.RecordCount, 2);
}

void MainWindowTest::droppedLogFilesAreOpened() {
    MainWindow& w = *window_;
    // An uppercase .KSS extension is accepted. notes.txt is never created and is left out of the
    // drop.
    const QString b = Log("b.KSS", Beacons(106, 20, 2));
    const QString a = Log("a.kss", Beacons(106, 1, 1));
    const QString text = dir_->filePath("notes.txt");
    auto mime = std::make_unique<QMimeData>();
    mime->setUrls({QUrl::fromLocalFile(b), QUrl::fromLocalFile(text), QUrl::fromLocalFile(a)});

    // The enter event must be accepted before a drop is delivered.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &drop);
    // QTRY_COMPARE spins the event loop until the dropped files have been read or the timeout
    // passes.
    QTRY_COMPARE(session_->Decoder().Store.RecordCount, 3);
    // Dropped files are sorted like chosen ones, a before b.
    QCOMPARE(session_->Selection(), (QStringList{a, b}));
    QCOMPARE(session_->CurrentFile(), b);

    auto other = std::make_unique<QMimeData>();
    other->setUrls({QUrl::fromLocalFile(text)});
    QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, other.get(), Qt::LeftButton, Qt::NoModifier);
    // Acceptance is cleared first, so isAccepted reflects only the window's answer to a drag that
    // holds nothing but a text file.
    refused.setAccepted(false);
    QCoreApplication::sendEvent(&w, &refused);
    QVERIFY(!refused.isAccepted());
}

// The network's export lines are known by their contents, whatever their
// name; lines that cannot be read are named on the status line.
void MainWindowTest::droppedNetworkFilesAreOpenedByTheirContents() {
    MainWindow& w = *window_;
    // The beacons are written newest first: number 7 under the later stamp, then number 5 under an
    // earlier one.
    std::vector<LogEntry> entries{Stamp("2026-06-01 08:00:15")};
    for (const LogEntry& e : Beacons(106, 7, 1)) entries.push_back(e);
    entries.push_back(Stamp("2026-06-01 08:00:13"));
    for (const LogEntry& e : Beacons(106, 5, 1)) entries.push_back(e);
    const QString path = dir_->filePath("satnogs-export");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The appended third line has an odd number of hex digits; it is reported and left out.
    file.write(ExportLines(entries) + "2026-06-01 08:00:14|0AB\n");
    file.close();
    auto mime = std::make_unique<QMimeData>();
    mime->setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &drop);
    // Only the two readable lines become records.
    QTRY_COMPARE(session_->Decoder().Store.RecordCount, 2);
    // Oldest first.
    QCOMPARE(session_->Decoder().Store.Record(1).Value[0], 5.0);
    QCOMPARE(session_->Decoder().Store.Record(1).Time, std::string("2026-06-01 08:00:13"));
    QCOMPARE(session_->Decoder().Store.Record(2).Value[0], 7.0);
    // The status line is looked up by its object name rather than through Ui(...).
    auto* status = w.findChild<QLineEdit*>(QStringLiteral("Text4"));
    QVERIFY(status != nullptr);
    QCOMPARE(status->text(), QString("2 beacons of PALUX-1; 1 line of satnogs-export could not be read and was left "
                                     "out (line 3: odd number of hex digits (3))"));
}

void MainWindowTest::sortedSelectionIgnoresCase() {
    // Case is ignored across the whole path. A.kss comes before a2.kss because '.' sorts before
    // '2', and /X/c.kss sorts last even though uppercase X comes before lowercase x in byte order.
    QCOMPARE(palux::SortedSelection({"/x/b.kss", "/x/A.kss", "/x/a2.kss", "/X/c.kss"}),
             (QStringList{"/x/A.kss", "/x/a2.kss", "/x/b.kss", "/X/c.kss"}));
    // When the last argument is zero, the text is #0 / 0 even at position 1.
    QCOMPARE(palux::CounterText(3, 120, 120), QString("#3 / 120"));
    QCOMPARE(palux::CounterText(1, 1, 0), QString("#0 / 0"));
}

// QTEST_MAIN creates the application object the widgets need and runs every private slot, and the
// moc include supplies the meta-object code for Q_OBJECT.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
