/*
 * Runs the decoder's main window, a fixed-size client area driven by a Session. The area holds the
 * field rows, a chart frame, status lines and a record scroll bar, plus hidden controls beyond its
 * right edge. The constructor builds widgets, menus and connections, fits the window to the
 * screen, applies settings and limits, then restores the remembered view; the destructor and
 * closeEvent save that view and disconnect. User actions go to the Session (open, paste, switch
 * spacecraft, connect), and its signals come back to reset the scroll bar, value boxes, chart and
 * status line. choices_ holds the selected field and the chart's fields, shared by plotting,
 * option clicks and view memory.
 */
#include "app/main_window.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QUrl>

#include "app/file_chooser.h"
#include "app/light_palette.h"
#include "paths/local_path.h"
#include "app/window_fonts.h"
#include "app/window_layout.h"
#include "live/live_receiver.h"
#include "chart/series_chart.h"
#include "decoding/frame_decoder.h"
#include "decoding/spacecraft.h"
#include "map/orbit_overlay.h"
#include "presentation/chart_series.h"
#include "presentation/field_chart.h"
#include "presentation/qcp_chart.h"
#include "model/reading_order.h"
#include "presentation/record_display.h"

namespace palux {
namespace {

const QColor kStatusGrey(128, 128, 128);
// kSelectedValue marks the selected field's box, and kValueWhite is the background of every other
// box not in an alarm state.
const QColor kSelectedValue(255, 255, 192);  // light yellow
const QColor kValueWhite = kFormWhite;
const QColor kSpacecraftBlue(0, 0, 255);

// check2_ shows the J caption while checked and the K caption while unchecked; OnSpacecraftClicked
// swaps them.
constexpr char kCaptionJ[] = "Spacecraft ID J (PALUX-1)";
constexpr char kCaptionK[] = "Spacecraft ID K (PALUX-2)";

// palette() returns a copy, so the colour is changed on the copy and the copy is set back.
void SetColor(QWidget* w, QPalette::ColorRole role, const QColor& color) {
    QPalette p = w->palette();
    p.setColor(role, color);
    w->setPalette(p);
}

// A read-only box without a frame on the window's grey.
QLineEdit* MakeInfoLine(QWidget* parent, const QColor& text) {
    auto* line = new QLineEdit(parent);
    line->setReadOnly(true);
    line->setFrame(false);
    // Click focus keeps the box out of the Tab order but still lets the user click into it to
    // select and copy its text.
    line->setFocusPolicy(Qt::ClickFocus);
    SetColor(line, QPalette::Base, kFormGrey);
    SetColor(line, QPalette::Text, text);
    return line;
}

// Only local files that IsLogFile accepts count; other URLs in a drop are ignored.
bool IsLogFileUrl(const QUrl& url) { return url.isLocalFile() && IsLogFile(url.toLocalFile()); }

// An empty result stands for "nothing to open": dragEnterEvent then refuses the drag and dropEvent
// ignores it.
QStringList DroppedLogs(const QMimeData* mime) {
    QStringList paths;
    if (mime == nullptr || !mime->hasUrls()) return paths;
    for (const QUrl& url : mime->urls()) {
        if (IsLogFileUrl(url)) paths << UrlPathText(url);
    }
    return paths;
}

// ShowRecord's view: the value boxes and the time label.
class WindowRecordView : public RecordView {
public:
    // boxes_ is a reference, so the array must outlive the view; ShowRecordAt builds the view on
    // the stack over the member text1_.
    WindowRecordView(const std::array<QLineEdit*, kFieldCount>& boxes, QLabel* timeLabel)
        : boxes_(boxes), timeLabel_(timeLabel) {}
    void SetValueText(int fieldIndex, const QString& text) override {
        QLineEdit* box = boxes_[static_cast<std::size_t>(fieldIndex)];
        box->setText(text);
        // Back to the start so a value longer than its box shows its beginning.
        box->setCursorPosition(0);
    }
    void SetTimeLabel(const QString& text) override { timeLabel_->setText(text); }

private:
    const std::array<QLineEdit*, kFieldCount>& boxes_;
    QLabel* timeLabel_;
};

}  // namespace

// Returns the layout unchanged when it fits the room; otherwise each scroll bar that will be
// needed costs scrollBar pixels. Example with layout 800x600, room 1000x500 and scrollBar 17: the
// height is cut to 500 and the width grows to 817, which fits, so the result is 817x500. With room
// 700x500 the width is then cut to 700 and the height stays min(517, 500) = 500.
QSize FittedWindowSize(QSize layout, QSize room, int scrollBar) {
    if (layout.width() <= room.width() && layout.height() <= room.height()) return layout;
    QSize size = layout;
    if (size.height() > room.height()) {  // a vertical scroll bar beside the layout
        size.setHeight(room.height());
        size.setWidth(size.width() + scrollBar);
    }
    if (size.width() > room.width()) {  // a horizontal one below it
        size.setWidth(room.width());
        size.setHeight(std::min(size.height() + scrollBar, room.height()));
    }
    return size;
}

void FitIntoScreen(QWidget& window) {
    const QScreen* s = window.screen();
    // Without a screen there is nothing to fit against, and the window is left as it is.
    if (s == nullptr) return;
    const QRect available = s->availableGeometry();
    // kFrameAllowance is taken off the screen's free area to leave room for the window frame
    // around the client size.
    const QSize room = available.size() - kFrameAllowance;
    // boundedTo shrinks only the sides that are too large.
    if (window.width() > room.width() || window.height() > room.height()) window.resize(window.size().boundedTo(room));
    // Inside the available space, with room for the title bar above.
    const QRect inside = available.adjusted(kFrameAllowance.width() / 2, kFrameAllowance.height() - kFrameAllowance.width() / 2,
                                            -kFrameAllowance.width() / 2, -kFrameAllowance.width() / 2);
    // std::clamp needs its low bound at or below the high bound; the max guarantees that, so a
    // window wider than `inside` is pinned to its left edge. The top is handled the same way on
    // the next line.
    const int left = std::clamp(window.x(), inside.left(), std::max(inside.left(), inside.right() + 1 - window.width()));
    const int top = std::clamp(window.y(), inside.top(), std::max(inside.top(), inside.bottom() + 1 - window.height()));
    // move is called only when the position actually changes.
    if (left != window.x() || top != window.y()) window.move(left, top);
}

QString CounterText(int position, int maximum, int recordCount) {
    // With no records the text is "#0 / 0" whatever the scroll bar shows, since its minimum stays
    // 1. Otherwise position 3 and maximum 10 give "#3 / 10".
    if (recordCount <= 0) return QStringLiteral("#0 / 0");
    return QStringLiteral("#%1 / %2").arg(position).arg(maximum);
}

QStringList SortedSelection(QStringList paths) { return ReadingOrder(std::move(paths)); }

// With no chooser given the real open-file dialog is used, and with no clock SystemSeconds; the
// chooser is shared, so a test can keep its own handle on it.
MainWindow::MainWindow(Session& session, const StartupOptions& options, QWidget* parent)
    : QMainWindow(parent),
      session_(session),
      viewMemoryFile_(options.viewMemoryFile),
      chooser_(options.fileChooser ? options.fileChooser : std::make_shared<DialogFileChooser>()),
      showCritical_(options.showCritical),
      earthImagePaths_(options.earthImagePaths),
      linkChooser_(options.linkChooser),
      clock_(options.clock ? options.clock : SystemSeconds) {
    setWindowTitle(QString::fromLatin1(kWindowCaption));
    // CustomizeWindowHint shows only the title bar buttons listed here, so there is no maximise
    // button, and the fixed-size hint keeps Windows from offering a resize border.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setAcceptDrops(true);
    // Light backgrounds need their own text colours: under a dark desktop
    // scheme the theme's light texts would vanish on them.
    UseLightPalette();
    setPalette(LightPalette());
    setAutoFillBackground(true);
    setFont(WindowFont());

    // The Build steps come first because every later step works on their widgets. FixWindowSize
    // follows BuildMenus because it measures the menu bar. RestoreView comes last because it
    // plots, and Load has to give the series chart its limits first.
    BuildClientArea();
    BuildMenus();
    ConnectControls();
    ConnectSession();
    FixWindowSize();
    Load();
    RestoreView();
}

MainWindow::~MainWindow() {
    // The view is saved before Disconnect while every widget still holds its state.
    KeepView();
    Disconnect();
    // The override cursor is global to the application, so a read that was still busy would
    // otherwise leave the wait cursor behind.
    if (waitCursor_) QApplication::restoreOverrideCursor();
}

// ---------------------------------------------------------------------------
// Building the window

void MainWindow::BuildClientArea() {
    // The controls keep their fixed layout; on a screen smaller than it the
    // scroll area lets every one of them be reached.
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("ClientScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    // The client widget keeps its fixed size; the scroll area shows scroll bars only when its
    // viewport is smaller than that size.
    scroll_->setWidgetResizable(false);
    client_ = new QWidget;
    client_->setObjectName(QStringLiteral("Form1"));
    client_->setFixedSize(kClientWidthPx, kClientHeightPx);
    client_->setAutoFillBackground(true);
    scroll_->setWidget(client_);
    setCentralWidget(scroll_);
    BuildFieldRows();
    BuildOtherControls();
    BuildHiddenControls();
}

void MainWindow::BuildFieldRows() {
    // Button ids are the field indexes, so idClicked hands OnOptionClicked the field number
    // directly.
    optionGroup_ = new QButtonGroup(this);
    optionGroup_->setExclusive(true);
    // Created in field order, so that Tab walks the fields as they are numbered.
    for (int i = 0; i < kFieldCount; ++i) {
        const auto idx = static_cast<std::size_t>(i);
        const FieldRowRects rects = FieldRowRectsOf(i);
        // "Option1" is only a starting text; InitCaptions sets each field's caption.
        auto* option = new QRadioButton(QStringLiteral("Option1"), client_);
        option->setObjectName(QStringLiteral("Option1_%1").arg(i));
        option->setGeometry(ToPixels(rects.caption));
        optionGroup_->addButton(option, i);
        auto* value = new QLineEdit(client_);
        value->setObjectName(QStringLiteral("Text1_%1").arg(i));
        value->setGeometry(ToPixels(rects.value));
        value->setFont(ValueFont());
        SetColor(value, QPalette::Base, kValueWhite);
        auto* unit = new QLabel(client_);
        unit->setObjectName(QStringLiteral("Label1_%1").arg(i));
        unit->setGeometry(ToPixels(rects.unit));
        option1_[idx] = option;
        text1_[idx] = value;
        label1_[idx] = unit;
    }
    // Field 0 is the starting choice; RestoreView may pick another.
    option1_[0]->setChecked(true);
    // The value boxes are 3 px higher than the row pitch: each row lies on
    // the bottom edge of the row above it.
    for (const auto& column : kFieldRows) {
        for (int field : column) {
            if (field < 0) continue;
            const auto idx = static_cast<std::size_t>(field);
            // Raising in kFieldRows order puts each later row above the one before it, so its box
            // covers the shared edge. Negative entries are empty slots.
            option1_[idx]->raise();
            text1_[idx]->raise();
            label1_[idx]->raise();
        }
    }
}

void MainWindow::BuildOtherControls() {
    check2_ = new QCheckBox(QString::fromLatin1(kCaptionJ), client_);
    check2_->setObjectName(QStringLiteral("Check2"));
    check2_->setGeometry(ToPixels(kCheck2Rect));
    // Checked stands for spacecraft J, matching the caption above.
    check2_->setChecked(true);
    check2_->setFont(WindowFont(kLargeFontPoints, true));
    SetColor(check2_, QPalette::WindowText, kSpacecraftBlue);
    SetColor(check2_, QPalette::ButtonText, kSpacecraftBlue);

    label4_ = new QLabel(client_);
    label4_->setObjectName(QStringLiteral("Label4"));
    label4_->setGeometry(ToPixels(kLabel4Rect));
    label4_->setFont(WindowFont(kLargeFontPoints, true));

    frame1_ = new QGroupBox(client_);
    frame1_->setObjectName(QStringLiteral("Frame1"));
    frame1_->setGeometry(ToPixels(kFrame1Rect));
    frame1_->setFont(WindowFont(kLargeFontPoints, true));
    // chart_ and seriesChart_ share kChartRect inside frame1_. seriesChart_ starts hidden and is
    // given chart_ as its default.
    chart_ = new QcpChart(frame1_);
    chart_->setObjectName(QStringLiteral("MSChart1"));
    chart_->setGeometry(ToPixels(kChartRect));
    chart_->setFont(WindowFont());
    chart_->setToolTip(QStringLiteral("graphical value"));
    // The chart keeps a pointer to the session's record store, so the session has to outlive the
    // window.
    chart_->SetRecordStore(&session_.Records());
    seriesChart_ = new SeriesChart(frame1_);
    seriesChart_->setObjectName(QStringLiteral("SeriesChart"));
    seriesChart_->setGeometry(ToPixels(kChartRect));
    seriesChart_->setFont(WindowFont());
    seriesChart_->SetDefaultChart(chart_);
    seriesChart_->hide();
    check1_ = new QCheckBox(QStringLiteral("B"), frame1_);
    check1_->setObjectName(QStringLiteral("Check1"));
    check1_->setGeometry(ToPixels(kCheck1Rect));
    check1_->setFont(WindowFont());
    check1_->setChecked(true);
    // Raised so both check boxes stay above the charts that fill the same frame.
    check1_->raise();
    check3_ = new QCheckBox(QStringLiteral("T"), frame1_);
    check3_->setObjectName(QStringLiteral("Check3"));
    check3_->setGeometry(ToPixels(kCheck3Rect));
    check3_->setFont(WindowFont());
    check3_->setToolTip(QStringLiteral("Time axis: each record at its reception time (UTC)"));
    check3_->raise();

    command1_ = new QPushButton(QStringLiteral("S"), client_);
    command1_->setObjectName(QStringLiteral("Command1"));
    command1_->setGeometry(ToPixels(kCommand1Rect));

    text4_ = MakeInfoLine(client_, kStatusGrey);
    text4_->setObjectName(QStringLiteral("Text4"));
    text4_->setGeometry(ToPixels(kText4Rect));

    // The counter keeps the window's text colour, while the status line text4_ above is grey.
    text2_ = MakeInfoLine(client_, palette().color(QPalette::WindowText));
    text2_->setObjectName(QStringLiteral("Text2"));
    text2_->setGeometry(ToPixels(kText2Rect));
    text2_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    hscroll1_ = new QScrollBar(Qt::Horizontal, client_);
    hscroll1_->setObjectName(QStringLiteral("HScroll1"));
    hscroll1_->setGeometry(ToPixels(kHScroll1Rect));
    // Positions are 1-based; the range 1..1 holds until records arrive and PostLoadRefresh or
    // RefreshAfterPaste widens it.
    hscroll1_->setRange(1, 1);
    hscroll1_->setValue(1);
    hscroll1_->setSingleStep(1);
    // A page step of 10 moves ten records for PageUp, PageDown or a click in the trough.
    hscroll1_->setPageStep(10);
    hscroll1_->setFocusPolicy(Qt::StrongFocus);
    // The filter turns Left and Right the right way round; see eventFilter.
    hscroll1_->installEventFilter(this);
}

void MainWindow::BuildHiddenControls() {
    // These lie beyond the right edge of the client area.
    text5_ = new QPlainTextEdit(client_);
    text5_->setObjectName(QStringLiteral("Text5"));
    text5_->setGeometry(ToPixels(kText5Rect));
    text5_->setTabChangesFocus(true);
    text5_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text5_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text5_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    // list2_ collects the length of each line the session lists, and list3_ below the paths of the
    // current selection.
    list2_ = new QListWidget(client_);
    list2_->setObjectName(QStringLiteral("List2"));
    list2_->setGeometry(ToPixels(kList2Rect));

    text3_ = new QPlainTextEdit(client_);
    text3_->setObjectName(QStringLiteral("Text3"));
    text3_->setGeometry(ToPixels(kText3Rect));
    text3_->setFont(MonospaceFont());
    text3_->setReadOnly(true);
    text3_->setTabChangesFocus(true);
    text3_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text3_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text3_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The hex log is filled only when this box gets focus or is shown, through eventFilter and
    // MaterializeHexLog.
    text3_->installEventFilter(this);

    list3_ = new QListWidget(client_);
    list3_->setObjectName(QStringLiteral("List3"));
    list3_->setGeometry(ToPixels(kList3Rect));

    list1_ = new QListWidget(client_);
    list1_->setObjectName(QStringLiteral("List1"));
    list1_->setGeometry(ToPixels(kList1Rect));
    list1_->setFont(MonospaceFont());

    picture2_ = new QLabel(client_);
    picture2_->setObjectName(QStringLiteral("Picture2"));
    picture2_->setGeometry(ToPixels(kPicture2Rect));
}

void MainWindow::BuildMenus() {
    QMenuBar* bar = menuBar();
    QMenu* file = bar->addMenu(QStringLiteral("File"));
    file->setObjectName(QStringLiteral("MnuFile"));
    menuFileOpen_ = file->addAction(QStringLiteral("Open"));
    menuFileOpen_->setObjectName(QStringLiteral("MenuFileOpen"));
    menuConnect_ = file->addAction(QStringLiteral("Connect to TNC..."));
    menuConnect_->setObjectName(QStringLiteral("MenuConnect"));
    menuDisconnect_ = file->addAction(QStringLiteral("Disconnect"));
    menuDisconnect_->setObjectName(QStringLiteral("MenuDisconnect"));
    menuDisconnect_->setEnabled(false);
    menuFileExit_ = file->addAction(QStringLiteral("Exit"));
    menuFileExit_->setObjectName(QStringLiteral("MenuFileExit"));

    QMenu* tlm = bar->addMenu(QStringLiteral("TLM File"));
    tlm->setObjectName(QStringLiteral("MnuSettings"));
    writeCsvFile_ = tlm->addAction(QStringLiteral("Write CSV File"));
    writeCsvFile_->setObjectName(QStringLiteral("WriteCSVFile"));
    writeTlmFile_ = tlm->addAction(QStringLiteral("Write TLM File"));
    writeTlmFile_->setObjectName(QStringLiteral("WriteTLMFile"));

    // A command on the menu bar itself.
    mnuInfo_ = bar->addAction(QStringLiteral("Info"));
    mnuInfo_->setObjectName(QStringLiteral("MnuInfo"));
    mnuMap_ = bar->addAction(QStringLiteral("Map"));
    mnuMap_->setObjectName(QStringLiteral("MnuMap"));
    // On the bar once a limits file is in force (ShowLimitsCommands).
    mnuLimits_ = new QAction(LimitsWindow::MenuText(0), this);
    mnuLimits_->setObjectName(QStringLiteral("MnuLimits"));
    mnuNextAlarm_ = new QAction(QStringLiteral("Next alarm"), this);
    mnuNextAlarm_->setObjectName(QStringLiteral("MnuNextAlarm"));
    mnuNextAlarm_->setShortcut(QKeySequence(Qt::Key_F3));
    mnuNextAlarm_->setToolTip(QStringLiteral("The next record with a value outside its limits (F3)"));
}

void MainWindow::ConnectControls() {
    // idClicked fires only for the user's clicks, not for setChecked calls, so the handlers' own
    // setChecked calls do not loop back here.
    connect(optionGroup_, &QButtonGroup::idClicked, this, &MainWindow::OnOptionClicked);
    connect(hscroll1_, &QScrollBar::valueChanged, this, &MainWindow::OnScrollChanged);
    // clicked, not toggled: the setChecked calls in RestoreView and elsewhere do not run these
    // handlers.
    connect(check2_, &QCheckBox::clicked, this, &MainWindow::OnSpacecraftClicked);
    connect(check1_, &QCheckBox::clicked, this, &MainWindow::OnBarChartClicked);
    connect(check3_, &QCheckBox::clicked, this, &MainWindow::OnTimeAxisClicked);
    connect(seriesChart_, &SeriesChart::chartSaved, this, &MainWindow::OnChartSaved);
    connect(command1_, &QPushButton::clicked, this, &MainWindow::OnScreenshot);
    connect(text5_, &QPlainTextEdit::textChanged, this, &MainWindow::OnPasteChanged);
    connect(menuFileOpen_, &QAction::triggered, this, &MainWindow::OnMenuFileOpen);
    connect(menuFileExit_, &QAction::triggered, this, &MainWindow::OnMenuFileExit);
    connect(menuConnect_, &QAction::triggered, this, &MainWindow::OnConnectToTnc);
    connect(menuDisconnect_, &QAction::triggered, this, &MainWindow::Disconnect);
    connect(writeCsvFile_, &QAction::triggered, this, &MainWindow::OnWriteCsvFile);
    connect(writeTlmFile_, &QAction::triggered, this, &MainWindow::OnWriteTlmFile);
    connect(mnuInfo_, &QAction::triggered, this, &MainWindow::OnInfo);
    connect(mnuMap_, &QAction::triggered, this, &MainWindow::OnMap);
    connect(mnuLimits_, &QAction::triggered, this, &MainWindow::OnLimits);
    connect(mnuNextAlarm_, &QAction::triggered, this, &MainWindow::OnNextAlarm);
    // Ctrl+Shift+V pastes the clipboard into the paste box, which lies
    // outside the visible window.
    auto* paste = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V), this);
    paste->setContext(Qt::WindowShortcut);
    connect(paste, &QShortcut::activated, text5_,
            [box = text5_] { box->insertPlainText(QGuiApplication::clipboard()->text()); });
}

void MainWindow::FixWindowSize() {
    // A native menu bar, outside the window, takes no height from it.
    const int menuHeight = menuBar()->isNativeMenuBar() ? 0 : menuBar()->sizeHint().height();
    const QSize layout(kClientWidthPx, kClientHeightPx + menuHeight);
    const QScreen* s = screen();
    // Without a screen the available area is taken to be exactly the layout, so it fits.
    const QRect available = s ? s->availableGeometry() : QRect(QPoint(0, 0), layout);
    setFixedSize(FittedWindowSize(layout, available.size() - kFrameAllowance,
                                  style()->pixelMetric(QStyle::PM_ScrollBarExtent)));
    // The window is centred on the screen's free area.
    if (s) setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), available));
}

// ---------------------------------------------------------------------------
// Start-up

void MainWindow::Load() {
    InitCaptions();
    ApplySettings(session_.Settings());
    picture2_->setVisible(false);
    passClock_ = new QTimer(this);
    // A one-second tick for the countdown; UpdatePassCountdown starts and stops it.
    passClock_->setInterval(1000);
    connect(passClock_, &QTimer::timeout, this, &MainWindow::UpdatePassCountdown);
    // Called once now, so the status line and the timer are right from the start.
    UpdatePassCountdown();
    seriesChart_->SetLimits(session_.Limits());
    ShowLimitsCommands();
    if (!session_.LimitsProblem().isEmpty()) ShowStatus(session_.LimitsProblem());
}

void MainWindow::ApplySettings(const AppSettings& settings) {
    // Each setting changes the window only when conf.ini gave it; otherwise the default stays.
    if (settings.screenshotVisible) command1_->setVisible(*settings.screenshotVisible);
    // Both coordinates are needed; one alone leaves the station unchanged.
    if (settings.stationLatDeg && settings.stationLonDeg) {
        choices_.Station = GeoPoint{*settings.stationLatDeg, *settings.stationLonDeg};
    }
}

void MainWindow::InitCaptions() {
    // InitFieldCaptions calls back once per field with its caption and unit as UTF-8 text.
    InitFieldCaptions([this](int index, std::string_view caption, std::string_view unit) {
        const auto idx = static_cast<std::size_t>(index);
        option1_[idx]->setText(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
        label1_[idx]->setText(QString::fromUtf8(unit.data(), static_cast<qsizetype>(unit.size())));
    });
}

// ---------------------------------------------------------------------------
// Record display and chart

void MainWindow::ShowRecordAt(int n) {
    const RecordStore& store = Records();
    // The map follows the position even when there are no records to show.
    FollowOnMap(n);
    if (store.RecordCount <= 0) {
        ClearRecordDisplay();
        return;
    }
    WindowRecordView view(text1_, label4_);
    // The position is clamped to 0..kStoreCapacity before ShowRecord reads the store.
    shownRecord_ = std::clamp(n, 0, kStoreCapacity);
    ShowRecord(shownRecord_, store, view, Forms());
    // Recolours the boxes after the new values are in.
    StyleValueBoxes();
}

void MainWindow::PlotFieldAt(int index) {
    // Other fields stay beside the field the chart shows first.
    if (choices_.ChartFields.empty() || choices_.ChartFields.front() != index) choices_.ChartFields = {index};
    // The series chart is tried first; it falls back to chart_ when it shows the default chart.
    if (PlotSeriesChart()) return;

    const auto idx = static_cast<std::size_t>(index);
    const PlotInputs inputs{check1_->isChecked(), option1_[idx]->text(), label1_[idx]->text()};
    chart_->SetNumberLocale(Forms().numbers);
    // The frame title is whatever PlotField returns.
    frame1_->setTitle(PlotField(index, Records(), inputs, *chart_, Forms().numbers));
}

bool MainWindow::PlotSeriesChart() {
    const AxisKind axis = check3_->isChecked() ? AxisKind::Time : AxisKind::Record;
    seriesChart_->Plot(Records(), choices_.ChartFields, axis, check1_->isChecked(), Forms().numbers);
    // When the series chart shows its default, the caller plots a single field on chart_ instead.
    if (seriesChart_->ShowsDefaultChart()) return false;
    const auto idx = static_cast<std::size_t>(choices_.ChartFields.front());
    const QString caption = ChartCaption(option1_[idx]->text(), label1_[idx]->text());
    frame1_->setTitle(SeriesCaption(caption, seriesChart_->Series().leftOut));
    return true;
}

void MainWindow::ToggleChartFieldAt(int index) {
    // The option buttons keep showing the selected field.
    option1_[static_cast<std::size_t>(choices_.SelectedField)]->setChecked(true);
    const FieldChoice choice = ToggleChartField(choices_.ChartFields, index);
    // A refused toggle leaves the chart's fields as they were and only shows the reason.
    if (choice.refusal) {
        ShowStatus(*choice.refusal);
        return;
    }
    choices_.ChartFields = choice.fields;
    // The chart is replotted from the first of the new fields.
    PlotFieldAt(choices_.ChartFields.front());
}

void MainWindow::ClearRecordDisplay() {
    // The shown record drops to 0, and the boxes and time label are cleared.
    shownRecord_ = 0;
    for (QLineEdit* box : text1_) box->clear();
    label4_->clear();
    StyleValueBoxes();
}

void MainWindow::WriteCounter() {
    text2_->setText(CounterText(hscroll1_->value(), hscroll1_->maximum(), Records().RecordCount));
}

// ---------------------------------------------------------------------------
// Handlers

void MainWindow::OnOptionClicked(int index) {
    // Ids outside the field range are ignored.
    if (index < 0 || index >= kFieldCount) return;
    // Ctrl+click adds or removes a chart field, but only when a chart field list already exists; a
    // plain click selects the field.
    if (QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier) && !choices_.ChartFields.empty()) {
        ToggleChartFieldAt(index);
        return;
    }
    choices_.SelectedField = index;
    // Boxes in an alarm state keep its colours.
    for (int i = 0; i < kFieldCount; ++i) {
        if (boxStates_[static_cast<std::size_t>(i)] != AlarmState::Green) continue;
        // Among those, the clicked field turns yellow and every other one white.
        SetColor(text1_[static_cast<std::size_t>(i)], QPalette::Base, i == index ? kSelectedValue : kValueWhite);
    }
    // Checked again so the button agrees with SelectedField.
    option1_[static_cast<std::size_t>(index)]->setChecked(true);
    PlotFieldAt(index);
}

void MainWindow::OnScrollChanged(int position) {
    // The counter is written first, then the record at the new position is shown.
    WriteCounter();
    ShowRecordAt(position);
}

void MainWindow::OnSpacecraftClicked() {
    const bool j = check2_->isChecked();
    check2_->setText(QString::fromLatin1(j ? kCaptionJ : kCaptionK));
    // Reads the whole last selection again, in its order (the reception
    // log while connected).
    session_.SwitchSpacecraft(j ? kSpacecraftJ : kSpacecraftK);
    if (session_.Live()) {
        liveShownReceived_ = session_.LiveReceived();
        liveShownLeft_ = session_.LiveLeft();
    }
    // The same scroll position is shown again, now from the other spacecraft's records.
    ShowRecordAt(hscroll1_->value());
    PlotFieldAt(choices_.SelectedField);
}

void MainWindow::OnBarChartClicked() { PlotFieldAt(choices_.SelectedField); }

void MainWindow::OnTimeAxisClicked() {
    PlotChartFields();
}

void MainWindow::OnMenuFileExit() { QCoreApplication::quit(); }

void MainWindow::closeEvent(QCloseEvent* event) {
    KeepView();
    // quit ends the event loop even while other top-level windows, such as the map, are still
    // open.
    Disconnect();  // the reception log complete before the program ends
    event->accept();
    QCoreApplication::quit();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Picture2's size follows the window's.
    ResizePicture2();
}

// ---------------------------------------------------------------------------
// Opening log files

void MainWindow::OnMenuFileOpen() {
    // The boxes are cleared and the store emptied before the dialog opens, so a cancel reads the
    // previous selection again into an empty store.
    ClearForOpen();
    session_.Empty();  // the hex log starts afresh with the store
    const std::optional<QStringList> chosen = chooser_->ChooseLogs(this);
    if (chosen) session_.Choose(*chosen);  // a cancel reads the previous selection again
    session_.ReadSelection();
}

void MainWindow::OpenLogs(const QStringList& paths) {
    ClearForOpen();
    // Unlike File > Open, no dialog is shown; the session opens the given paths directly.
    session_.Open(paths);
}

void MainWindow::ClearForOpen() {
    InitCaptions();
    for (QLineEdit* box : text1_) box->clear();
}

void MainWindow::ConnectSession() {
    Session* s = &session_;
    connect(s, &Session::recordsReset, this, [this] {
        // The hex box is cleared, and the log version current at the reset counts as shown, so
        // MaterializeHexLog leaves the empty box alone until the log changes.
        text3_->clear();
        hexLogShown_ = session_.Hex().Version();
    });
    connect(s, &Session::recordsLoaded, this, &MainWindow::PostLoadRefresh);
    connect(s, &Session::recordsPasted, this, &MainWindow::RefreshAfterPaste);
    connect(s, &Session::recordsAppended, this, [this] {
        // Appends refresh the window only while live; reads and pastes have their own signals for
        // that.
        if (session_.Live()) ScheduleLiveRefresh();
    });
    // A file read demands a message box.
    connect(s, &Session::readFailed, this, [this](const ReadError& error) { ShowCritical(ReadErrorMessage(error)); });
    connect(s, &Session::statusChanged, this, &MainWindow::ShowStatus);
    connect(s, &Session::busyChanged, this, [this](bool busy) { busy ? ShowWaitCursor() : ShowNormalCursor(); });
    connect(s, &Session::eventsDue, this, &MainWindow::PumpEvents);
    // Each listed line's length becomes a new item in list2_.
    connect(s, &Session::lineListed, this, [this](int length) { list2_->addItem(QString::number(length)); });
    connect(s, &Session::selectionChanged, this, [this](const QStringList& paths) {
        list3_->clear();
        list3_->addItems(paths);
    });
    connect(s, &Session::linkChanged, this, &MainWindow::ScheduleLiveRefresh);
    connect(s, &Session::linkStopped, this, &MainWindow::RefreshLive);
    connect(s, &Session::passesChanged, this, [this] {
        // The map gets the new orbit only when it is open and the session has a TLE for the
        // spacecraft.
        if (mapWindow_ && session_.SpacecraftTle()) mapWindow_->SetTle(*session_.SpacecraftTle());
        UpdatePassCountdown();
    });
    connect(s, &Session::limitsChanged, this, &MainWindow::OnLimitsChanged);
    connect(s, &Session::limitsRefused, this, &MainWindow::ShowStatus);
    connect(s, &Session::alarmsChanged, this, &MainWindow::ScheduleLimitsView);
    connect(s, &Session::staleChanged, this, &MainWindow::OnStaleChanged);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // The drag is accepted only when it carries at least one log file.
    if (!DroppedLogs(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QStringList paths = DroppedLogs(event->mimeData());
    if (paths.isEmpty()) return;
    event->acceptProposedAction();
    // Read after the drop has finished, so that the source isn't kept waiting.
    QTimer::singleShot(0, this, [this, paths] { OpenLogs(paths); });
}

// ---------------------------------------------------------------------------
// How the session's reports are shown

void MainWindow::ShowWaitCursor() {
    // setOverrideCursor stacks, so the flag keeps repeated busy signals to one push, which a
    // single restore then undoes.
    if (waitCursor_) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    waitCursor_ = true;
}

void MainWindow::ShowNormalCursor() {
    if (!waitCursor_) return;
    QApplication::restoreOverrideCursor();
    waitCursor_ = false;
}

void MainWindow::PumpEvents() {
    // Repaints, but keeps the user's clicks and keys until the read is over,
    // so that no handler runs in the middle of a read.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void MainWindow::ShowCritical(const QString& message) {
    // A handler given in the startup options, such as one a test supplies, takes the place of the
    // message box.
    if (showCritical_) {
        showCritical_(message);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QString::fromLatin1(kProgramTitle), message, QMessageBox::Ok, this);
    box.exec();
}

void MainWindow::PostLoadRefresh() {
    // A finished read always drops the wait cursor.
    ShowNormalCursor();
    const int count = Records().RecordCount;
    {
        // The scroll bar's own change handler would show the records twice.
        const QSignalBlocker block(hscroll1_);
        // The range never goes below 1..1, so an empty store leaves the bar at 1 and the counter
        // reads "#0 / 0".
        hscroll1_->setMaximum(std::max(1, count));
        hscroll1_->setValue(1);
    }
    WriteCounter();
    // Called directly because the blocked scroll bar raised no change of its own.
    ShowRecordAt(1);
    // The chosen field and the chart's fields stay, as the buttons show them.
    PlotChartFields();
}

void MainWindow::PlotChartFields() {
    // Without chart fields the selected field is plotted.
    PlotFieldAt(choices_.ChartFields.empty() ? choices_.SelectedField : choices_.ChartFields.front());
}

void MainWindow::RestoreView() {
    const ViewMemory memory = LoadViewMemory(viewMemoryFile_);
    check1_->setChecked(memory.barChart);
    check3_->setChecked(memory.timeAxis);
    const int field = memory.selectedField;
    choices_.SelectedField = field;
    // A remembered field 0 gets no highlight, just as at a first start.
    if (field != 0) {  // as at a first start otherwise: field 0 without a highlight
        SetColor(text1_[static_cast<std::size_t>(field)], QPalette::Base, kSelectedValue);
    }
    option1_[static_cast<std::size_t>(field)]->setChecked(true);
    // Empty remembered chart fields mean a chart of the selected field alone.
    choices_.ChartFields = memory.chartFields.empty() ? std::vector<int>{field} : memory.chartFields;
    PlotFieldAt(field);
    // Geometry is restored only when some was saved.
    if (!memory.mainGeometry.isEmpty()) restoreGeometry(memory.mainGeometry);
    mapGeometry_ = memory.mapGeometry;
}

void MainWindow::KeepView() {
    // Without a view memory file nothing is saved.
    if (viewMemoryFile_.isEmpty()) return;
    ViewMemory memory;
    memory.barChart = check1_->isChecked();
    memory.timeAxis = check3_->isChecked();
    memory.selectedField = choices_.SelectedField;
    // Chart fields are kept only when there is more than one; a single field comes back from
    // selectedField.
    if (choices_.ChartFields.size() > 1) memory.chartFields = choices_.ChartFields;
    memory.mainGeometry = saveGeometry();
    // An open map gives its current geometry; otherwise the one kept when it closed is saved.
    if (mapWindow_) mapGeometry_ = mapWindow_->saveGeometry();
    memory.mapGeometry = mapGeometry_;
    SaveViewMemory(viewMemoryFile_, memory);
}

void MainWindow::RefreshAfterPaste() {
    ShowNormalCursor();
    const int count = Records().RecordCount;
    // At the last record before the paste the view follows to the new last one: at 10 of 10,
    // pasting 3 records gives 13 of 13, while at 4 of 10 it stays at 4 of 13.
    const bool follow = hscroll1_->value() >= hscroll1_->maximum();
    {
        const QSignalBlocker block(hscroll1_);
        // Computed before the maximum changes; a position beyond the new count is pulled back to
        // it, so 12 with 8 records becomes 8.
        const int position = std::min(hscroll1_->value(), std::max(1, count));
        hscroll1_->setMaximum(std::max(1, count));
        hscroll1_->setValue(follow ? std::max(1, count) : position);
    }
    WriteCounter();
    ShowRecordAt(hscroll1_->value());
    PlotChartFields();
}

void MainWindow::ShowStatus(const QString& text) {
    statusMessage_ = text;
    ShowStatusLine();
}

void MainWindow::ShowStatusLine() {
    // The countdown goes first: it changes every second and the line is
    // short; the tool tip holds the whole line.
    QString line = statusMessage_;
    // The countdown and the message are joined with "; "; either one alone stands by itself.
    if (!passCountdown_.isEmpty()) line = line.isEmpty() ? passCountdown_ : passCountdown_ + QStringLiteral("; ") + line;
    // An unchanged line is not set again, so the once-a-second tick does not reset the cursor each
    // time.
    if (line == text4_->text()) return;
    text4_->setText(line);
    text4_->setCursorPosition(0);
    // The tool tip repeats the line only while a countdown shares it.
    text4_->setToolTip(passCountdown_.isEmpty() ? QString() : line);
}

void MainWindow::UpdatePassCountdown() {
    QString countdown;
    if (session_.WatchesPasses()) {
        // Passes are looked up from the injected clock's current seconds.
        const double now = clock_();
        const std::string_view name = SpacecraftName(session_.Spacecraft());
        countdown = NextPassText(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())),
                                 session_.PassesAfter(now), now);
        // The timer runs only while passes are watched and is stopped otherwise.
        if (!passClock_->isActive()) passClock_->start();
    } else {
        passClock_->stop();
    }
    // Nothing is redrawn when the text has not changed since the last tick.
    if (countdown == passCountdown_) return;
    passCountdown_ = countdown;
    ShowStatusLine();
}

// ---------------------------------------------------------------------------
// Hex log

void MainWindow::MaterializeHexLog() {
    // The text is rebuilt only when the hex log's version has changed since it was last put in the
    // box.
    if (hexLogShown_ == session_.Hex().Version()) return;
    text3_->setPlainText(session_.HexLogText());
    hexLogShown_ = session_.Hex().Version();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // A scroll bar inverts its controls so that the wheel scrolls the right
    // way; that turns the Left and Right keys around, which is set right here.
    if (watched == hscroll1_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
            hscroll1_->triggerAction(key == Qt::Key_Right ? QAbstractSlider::SliderSingleStepAdd
                                                          : QAbstractSlider::SliderSingleStepSub);
            return true;
        }
    }
    // The type first: the map window being destroyed sends events while its
    // pointer can no longer be read as a MapWindow.
    if (event->type() == QEvent::Close && watched == mapWindow_) mapGeometry_ = mapWindow_->saveGeometry();
    if (watched == text3_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::Show)) {
        // The hex log is filled only when its box gains focus or is shown, so reads that nobody
        // looks at do not rebuild it.
        MaterializeHexLog();
    }
    // Every other event goes on to the base class.
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace palux
