// Limits in the window, with a limits file named by conf.ini's settings: the
// shown record's value boxes in their states' colours with a marker and a
// tool tip, "Limits" on the menu bar with the count of red events not
// acknowledged, the non-modal "Limits and alarms" window whose acknowledge
// reaches the session, "Next alarm", limit lines on the chart, a refused file
// on the status line, and a link gone stale (clock of the test's own) on the
// status line and in the boxes. Without a limits file the window is as
// before. Pictures under the default and a dark palette go to
// $PALUX_LIMITS_PICTURES when it is set, for a person to look at.
#include <memory>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include "app/main_window.h"
#include "chart/series_chart.h"
#include "limits_view/alarm_style.h"
#include "limits_view/limits_window.h"
#include "presentation/qcp_chart.h"
#include "live_frames.h"
#include "tcp_peer.h"
#include "session/session.h"
#include "window_controls.h"

using palux::test::Ui;
using namespace palux;
using namespace palux::test;

namespace {

constexpr int kReboots = 3;  // "Phone reboots", a whole number
// Its values in the twelve beacons of the fixture, and the limits set
// between them: yellow above 30000, red above 40000.
const std::vector<double> kRebootValues{35122, 3010, 21575, 40140, 8028, 26593, 45157, 13045, 31610, 50175, 18063, 36628};
const std::vector<int> kViolated{1, 4, 7, 9, 10, 12};
constexpr int kRedEvents = 3;  // records 4, 7 and 10 turn RED_HIGH
const QColor kRed(0xB3, 0x26, 0x1E), kYellow(0xFF, 0xE0, 0x66);

// Beacons one minute apart, each after our logs' timestamp frame.
QByteArray Beacons(int count, int firstSeed = 1) {
    std::vector<QByteArray> frames;
    for (int k = firstSeed; k < firstSeed + count; ++k) {
        frames.push_back(TextTimestampFrame(QString("2026-12-13 10:%1:00.000").arg(k, 2, 10, QChar('0')).toStdString()));
        frames.push_back(BeaconFrameBytes(kSpacecraftJ, k));
    }
    return KissFrames(frames);
}

// Breeze Dark's colours, the kind of palette a dark desktop hands to Qt.
QPalette DarkPalette() {
    const QColor window(49, 54, 59), base(35, 38, 41), text(239, 240, 241);
    QPalette p(text, window, window.lighter(130), window.darker(130), window.darker(110), text, Qt::white, base,
               window);
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::Highlight, QColor(61, 174, 233));
        p.setColor(group, QPalette::HighlightedText, QColor(252, 252, 252));
    }
    return p;
}

QAction* MarkerOf(const QLineEdit* box, const char* name) {
    for (QAction* a : box->actions()) {
        if (a->objectName() == QLatin1String(name)) return a;
    }
    return nullptr;
}

using Peer = palux::test::TcpPeer;

}  // namespace

class LimitsWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void withoutALimitsFileTheWindowIsAsBefore();
    void boxesShowTheShownRecordsState();
    void limitsMenuOpensTheWindowAndAcknowledgeCounts();
    void nextAlarmMovesTheScrollBar();
    void chartOfAFieldWithLimitsDrawsThem();
    void aRefusedFileIsOnTheStatusLine();
    void aLinkWithoutBeaconsGoesStale();
    void picturesUnderDefaultAndDarkPalette();

private:
    // A session configured with `limitsText` as PALUX-1's limits file (none
    // when empty), and a window on it that has read the twelve beacons.
    void Open(const QByteArray& limitsText, bool readLog = true);
    QString LogPath() const { return dir_->filePath(QStringLiteral("log.kss")); }

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<Session> session_;
    std::unique_ptr<MainWindow> window_;
    QStringList messages_;
    std::function<std::optional<LinkSettings>(QWidget*, const LinkSettings&)> chooseLink_;
};

const QByteArray kLimits =
    "# test limits\nfield,red_low,yellow_low,yellow_high,red_high,persistence\nPhone reboots,,,30000,40000,\n";

void LimitsWindowTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    messages_.clear();
    QVERIFY(WriteFileBytes(LogPath(), Beacons(12)));
}

void LimitsWindowTest::cleanup() {
    window_.reset();
    session_.reset();
    dir_.reset();
}

void LimitsWindowTest::Open(const QByteArray& limitsText, bool readLog) {
    AppSettings settings;
    if (!limitsText.isEmpty()) {
        QVERIFY(WriteFileBytes(dir_->filePath("limits.csv"), limitsText));
        settings.spacecraft[0].limitsPath = dir_->filePath("limits.csv").toStdString();
    }
    session_ = std::make_unique<Session>();
    session_->SetForms(RegionalSettings{QLocale::c(), QLocale::c()});
    session_->Configure(settings, dir_->path());
    LinkPlaces places;
    places.log = ReceptionLogPlace{QString(), dir_->filePath("reception.kss")};
    session_->SetLinkPlaces(places);
    StartupOptions options;
    options.showCritical = [this](const QString& text) { messages_ << text; };
    options.linkChooser = [this](QWidget* parent, const LinkSettings& last) { return chooseLink_(parent, last); };
    window_ = std::make_unique<MainWindow>(*session_, options);
    window_->show();
    if (readLog) {
        session_->Open({LogPath()});
        QCOMPARE(session_->Records().RecordCount, 12);
        for (int n = 1; n <= 12; ++n) {
            QCOMPARE(session_->Records().Record(n).Value[kReboots], kRebootValues[static_cast<std::size_t>(n - 1)]);
        }
    }
}

void LimitsWindowTest::withoutALimitsFileTheWindowIsAsBefore() {
    Open({});
    QCOMPARE(window_->menuBar()->actions().size(), 4);
    Ui(*window_).HScroll1()->setValue(4);  // 40140: red, had there been limits
    const QLineEdit* box = Ui(*window_).Text1()[kReboots];
    QCOMPARE(box->palette().color(QPalette::Base), QColor(255, 255, 255));
    QVERIFY(box->toolTip().isEmpty());
    QVERIFY(MarkerOf(box, "alarmMarker") == nullptr);
    QCOMPARE(Ui(*window_).Text4()->text(), QString("12 beacons of PALUX-1"));
}

void LimitsWindowTest::boxesShowTheShownRecordsState() {
    Open(kLimits);
    QLineEdit* box = Ui(*window_).Text1()[kReboots];
    QScrollBar* scroll = Ui(*window_).HScroll1();
    const struct {
        int record;
        QColor background;  // invalid: the plain white
        QString toolTip;
    } cases[] = {
        {4, kRed, "RED_HIGH: 40140 > 40000"},
        {1, kYellow, "YELLOW_HIGH: 35122 > 30000"},
        {2, QColor(), QString()},
        {10, kRed, "RED_HIGH: 50175 > 40000"},
        {12, kYellow, "YELLOW_HIGH: 36628 > 30000"},
        {5, QColor(), QString()},
    };
    for (const auto& c : cases) {
        scroll->setValue(c.record);
        const QString at = QString("record %1").arg(c.record);
        QCOMPARE(box->text(), QString::number(kRebootValues[static_cast<std::size_t>(c.record - 1)]));
        QCOMPARE(box->toolTip(), c.toolTip);
        QCOMPARE(box->palette().color(QPalette::Base), c.background.isValid() ? c.background : QColor(255, 255, 255));
        QAction* marker = MarkerOf(box, "alarmMarker");
        QVERIFY2((marker != nullptr) == c.background.isValid(), qPrintable(at));
        if (marker != nullptr) {
            QCOMPARE(marker->text(), c.toolTip);
            QVERIFY(ContrastRatio(box->palette().color(QPalette::Text), box->palette().color(QPalette::Base)) >= 4.5);
        }
    }
    // The selected field's light yellow comes back when its value is GREEN
    // again, and selecting a field leaves an alarm's colours alone.
    Ui(*window_).Option1()[kReboots]->click();
    scroll->setValue(4);
    QCOMPARE(box->palette().color(QPalette::Base), kRed);
    Ui(*window_).Option1()[0]->click();
    QCOMPARE(box->palette().color(QPalette::Base), kRed);
    Ui(*window_).Option1()[kReboots]->click();
    QCOMPARE(box->palette().color(QPalette::Base), kRed);
    scroll->setValue(5);
    QCOMPARE(box->palette().color(QPalette::Base), QColor(255, 255, 192));
    // A field without limits is never styled.
    QVERIFY(Ui(*window_).Text1()[kReboots + 1]->toolTip().isEmpty());
}

void LimitsWindowTest::limitsMenuOpensTheWindowAndAcknowledgeCounts() {
    Open(kLimits);
    QAction* limits = window_->findChild<QAction*>("MnuLimits");
    QVERIFY(limits != nullptr);
    QVERIFY(window_->menuBar()->actions().contains(limits));
    QVERIFY(limits->menu() == nullptr);  // a command on the bar
    QTRY_COMPARE(limits->text(), QString("Limits (%1)").arg(kRedEvents));

    limits->trigger();
    auto* view = window_->findChild<LimitsWindow*>();
    QVERIFY(view != nullptr);
    QVERIFY(view->isVisible());
    QVERIFY(!view->isModal());
    QCOMPARE(view->windowTitle(), QString("Limits and alarms"));
    QCOMPARE(view->FieldTable()->rowCount(), 1);
    QCOMPARE(view->FieldTable()->item(0, 0)->text(), QString("Phone reboots"));
    QCOMPARE(view->EventTable()->rowCount(), static_cast<int>(session_->Alarms().entries.size()));
    // The main window still takes input while it is open.
    Ui(*window_).HScroll1()->setValue(3);
    QCOMPARE(Ui(*window_).Text2()->text(), QString("#3 / 12"));

    // Acknowledge the first red event: the count goes down by one.
    int firstRed = 0;
    while (!IsRed(session_->Alarms().entries[static_cast<std::size_t>(firstRed)].event.state)) ++firstRed;
    view->EventTable()->selectRow(firstRed);
    view->findChild<QPushButton*>("acknowledgeButton")->click();
    QVERIFY(session_->Alarms().entries[static_cast<std::size_t>(firstRed)].acknowledged);
    QTRY_COMPARE(limits->text(), QString("Limits (%1)").arg(kRedEvents - 1));
    QTRY_COMPARE(view->EventTable()->item(firstRed, 5)->text(), QString("yes"));
    view->findChild<QPushButton*>("acknowledgeAllButton")->click();
    QTRY_COMPARE(limits->text(), QString("Limits"));
    QCOMPARE(session_->Alarms().UnacknowledgedRed(), 0);

    // The command brings the same window back.
    view->close();
    limits->trigger();
    QCOMPARE(window_->findChildren<LimitsWindow*>().size(), 1);
    QTest::qWait(20);  // nothing is left to delete it afterwards
    QCOMPARE(window_->findChildren<LimitsWindow*>().size(), 1);
    QVERIFY(window_->findChild<LimitsWindow*>()->isVisible());
}

void LimitsWindowTest::nextAlarmMovesTheScrollBar() {
    Open(kLimits);
    QAction* next = window_->findChild<QAction*>("MnuNextAlarm");
    QVERIFY(next != nullptr);
    QVERIFY(window_->menuBar()->actions().contains(next));
    QCOMPARE(next->shortcut(), QKeySequence(Qt::Key_F3));
    QScrollBar* scroll = Ui(*window_).HScroll1();
    QCOMPARE(scroll->value(), 1);
    std::vector<int> visited;
    for (std::size_t k = 1; k < kViolated.size(); ++k) {
        next->trigger();
        visited.push_back(scroll->value());
    }
    QCOMPARE(visited, std::vector<int>(kViolated.begin() + 1, kViolated.end()));
    QCOMPARE(Ui(*window_).Text2()->text(), QString("#12 / 12"));
    QCOMPARE(Ui(*window_).Text1()[kReboots]->text(), QString("36628"));
    next->trigger();
    QCOMPARE(scroll->value(), 12);
    QCOMPARE(Ui(*window_).Text4()->text(), QString("No record after #12 has a value outside its limits"));
}

void LimitsWindowTest::chartOfAFieldWithLimitsDrawsThem() {
    Open(kLimits);
    SeriesChart* chart = Ui(*window_).ChartView();
    Ui(*window_).Option1()[kReboots]->click();
    QCOMPARE(chart->LimitMarks().lines.size(), std::size_t(2));
    QCOMPARE(chart->LimitMarks().beyond.size(), kViolated.size());
    QVERIFY(chart->BeyondGraph(true) != nullptr);
    QCOMPARE(chart->BeyondGraph(true)->parentPlot(), static_cast<QCustomPlot*>(Ui(*window_).Chart()));
    QCOMPARE(Ui(*window_).Chart()->itemCount(), 2);
    Ui(*window_).Check3()->click();  // the time axis
    QCOMPARE(chart->Series().keys.size(), std::size_t(12));
    QCOMPARE(chart->LimitMarks().beyond.size(), kViolated.size());
    QVERIFY(chart->BeyondGraph(true) != nullptr);
    QCOMPARE(chart->BeyondGraph(true)->parentPlot(), chart->OwnPlot());
    QCOMPARE(chart->OwnPlot()->itemCount(), 2);
    QCOMPARE(Ui(*window_).Chart()->itemCount(), 0);
    Ui(*window_).Option1()[0]->click();  // no limits
    QVERIFY(chart->LimitMarks().lines.empty());
}

void LimitsWindowTest::aRefusedFileIsOnTheStatusLine() {
    Open("field,red_low,yellow_low,yellow_high,red_high,persistence\nPhone reboots,,,5,1,\n", false);
    const QString status = Ui(*window_).Text4()->text();
    QVERIFY2(status.startsWith(dir_->filePath("limits.csv") + ":2: limits out of order"), qPrintable(status));
    QCOMPARE(window_->menuBar()->actions().size(), 4);  // no limits in force

    // Loaded later: the commands appear; a refusal then keeps them and says why.
    QVERIFY(WriteFileBytes(dir_->filePath("good.csv"), kLimits));
    QVERIFY(!session_->LoadLimits(dir_->filePath("good.csv")));
    QCOMPARE(window_->menuBar()->actions().size(), 6);
    QVERIFY(session_->LoadLimits(dir_->filePath("limits.csv")));
    QVERIFY(Ui(*window_).Text4()->text().startsWith(dir_->filePath("limits.csv") + ":2:"));
    QCOMPARE(window_->menuBar()->actions().size(), 6);
    QCOMPARE(session_->LimitsFile(), dir_->filePath("good.csv"));
    QVERIFY(messages_.isEmpty());  // the status line, not a message box
}

void LimitsWindowTest::aLinkWithoutBeaconsGoesStale() {
    Open(kLimits, false);
    QDateTime now(QDate(2026, 12, 13), QTime(12, 0), Qt::UTC);
    session_->SetClock([&now] { return now; });
    Peer peer;
    LinkSettings link;
    link.port = peer.Port();
    chooseLink_ = [link](QWidget*, const LinkSettings&) { return std::optional<LinkSettings>(link); };
    Ui(*window_).MenuConnect()->trigger();
    QVERIFY(peer.WaitForClient());
    const auto markers = [&] {
        int n = 0;
        for (const QLineEdit* box : Ui(*window_).Text1()) n += MarkerOf(box, kStaleMarkerName) != nullptr ? 1 : 0;
        return n;
    };
    QCOMPARE(markers(), 0);
    now = now.addSecs(20 * 60);
    session_->CheckStale();
    QVERIFY(Ui(*window_).Text4()->text().startsWith("No beacon of PALUX-1 for 20 minutes (none since connecting); "));
    QCOMPARE(markers(), kFieldCount);

    peer.Write(Beacons(1));
    QTRY_COMPARE(session_->LiveReceived(), qint64{1});
    QCOMPARE(markers(), 0);
    QTRY_COMPARE(Ui(*window_).Text2()->text(), QString("#1 / 1"));
    QTRY_VERIFY(!Ui(*window_).Text4()->text().startsWith("No beacon"));
    now = now.addSecs(25 * 60);
    session_->CheckStale();
    QCOMPARE(Ui(*window_).Text4()->text().section("; ", 0, 0),
             QString("No beacon of PALUX-1 for 20 minutes (last at 2026-12-13 12:20:00 UTC)"));
    QCOMPARE(markers(), kFieldCount);
    if (const QString folder = qEnvironmentVariable("PALUX_LIMITS_PICTURES"); !folder.isEmpty()) {
        QVERIFY(window_->grab().save(folder + "/limits-window-stale.png"));
    }
    // Beacons checked as they arrive: seed 4 brings 40140, RED_HIGH.
    peer.Write(Beacons(3, 3));
    QTRY_COMPARE(session_->LiveReceived(), qint64{4});
    QCOMPARE(session_->Alarms().UnacknowledgedRed(), 1);
    QTRY_COMPARE(window_->findChild<QAction*>("MnuLimits")->text(), QString("Limits (1)"));
    Ui(*window_).MenuDisconnect()->trigger();
    QCOMPARE(markers(), 0);
}

void LimitsWindowTest::picturesUnderDefaultAndDarkPalette() {
    const QString folder = qEnvironmentVariable("PALUX_LIMITS_PICTURES");
    const QPalette before = QApplication::palette();
    for (const bool dark : {false, true}) {
        QApplication::setPalette(dark ? DarkPalette() : before);
        Open(kLimits);
        Ui(*window_).Option1()[kReboots]->click();
        Ui(*window_).HScroll1()->setValue(4);
        window_->findChild<QAction*>("MnuLimits")->trigger();
        auto* view = window_->findChild<LimitsWindow*>();
        QVERIFY(view != nullptr);
        QTest::qWait(50);
        Ui(*window_).Chart()->Redraw();
        // The red box's text reads on its background in the picture too.
        QLineEdit* box = Ui(*window_).Text1()[kReboots];
        const QImage image = box->grab().toImage();
        int light = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) light += QColor(image.pixel(x, y)).lightness() > 200 ? 1 : 0;
        }
        QVERIFY(light > 10);  // white digits on the dark red
        if (!folder.isEmpty()) {
            const QString name = dark ? "dark" : "default";
            QVERIFY(window_->grab().save(folder + "/limits-window-" + name + ".png"));
            QVERIFY(view->grab().save(folder + "/limits-alarms-" + name + ".png"));
        }
        window_.reset();
        session_.reset();
    }
    QApplication::setPalette(before);
}

QTEST_MAIN(LimitsWindowTest)
#include "limits_window_test.moc"
