#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QLocale>
#include <QMainWindow>
#include <QSize>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "app/app_state.h"
#include "app/file_chooser.h"
#include "app/connect_dialog.h"
#include "decoding/field_table.h"
#include "presentation/regional_settings.h"
#include "export/write_result.h"
#include "limits/limits_file.h"
#include "limits_view/limits_window.h"
#include "live/link_connection.h"
#include "live/reception_log.h"
#include "map/earth_image.h"
#include "map/map_window.h"
#include "session/session.h"
#include "session/view_memory.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QScrollBar;
class QTimer;

namespace palux {

class LiveReceiver;
class QcpChart;
class SeriesChart;
struct WriteResult;

// The window's ways to ask and tell the user, which tests replace. What
// conf.ini says comes from the session (Session::Configure).
struct StartupOptions {
    // Asks for log files to open (null: the open-file dialog).
    std::shared_ptr<FileChooser> fileChooser;
    // Shows the text of a critical message (null: a message box).
    std::function<void(const QString&)> showCritical;
    // Where a map looks for its Earth picture.
    QStringList earthImagePaths = DefaultEarthImagePaths();
    // The Connect to TNC dialog.
    LinkChooser linkChooser = ChooseLinkInDialog;
    // Seconds since 1970 UTC for the pass countdown (null: the system clock).
    std::function<double()> clock;
    // Where the window keeps what it remembers between runs (ViewMemory);
    // empty: it remembers nothing.
    QString viewMemoryFile;
};

// The size of a window that shows `layout` (its client area and menu bar)
// in a scroll area within `room`: the layout itself when it fits; else as
// much as fits, with room for the scroll bars (`scrollBar` pixels each) that
// then appear.
QSize FittedWindowSize(QSize layout, QSize room, int scrollBar);

// What a window manager's frame may take around a window (title bar and
// borders), kept free when a window is fitted to the screen.
inline constexpr QSize kFrameAllowance(16, 48);

// Shrinks `window` to the available space of its screen (keeping
// kFrameAllowance free) when it is larger, and moves it inside that space.
void FitIntoScreen(QWidget& window);

// Title of the program's message boxes.
inline constexpr char kProgramTitle[] = "PALUX Telemetry Decoder";
inline constexpr char kWindowCaption[] = "PALUX Telemetry Decoder (QX7VB)";

// The program's one working window: 95 field rows showing one record, the
// record scroll bar and counter, the spacecraft switch, the time of the
// shown record, the chart, the status line and the menus. It is a view of
// a Session, which does the work: the window builds its panels, turns the
// user's actions into the session's commands and shows what its signals
// report. Its controls carry object names (their design names: "Text4" is
// the status line, "HScroll1" the record scroll bar...), by which tests
// find them.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(Session& session, const StartupOptions& options = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildClientArea();
    void BuildFieldRows();
    void BuildOtherControls();
    void BuildHiddenControls();
    void BuildMenus();
    void ConnectControls();
    void FixWindowSize();

    // Start-up: captions, defaults, conf.ini, the picture box.
    void Load();
    void ApplySettings(const AppSettings& settings);
    void InitCaptions();

    // --- The user's actions -------------------------------------------------
    void OnMenuFileOpen();
    void OnMenuFileExit();
    void OnConnectToTnc();
    void OnOptionClicked(int index);
    void OnScrollChanged(int position);
    void OnSpacecraftClicked();
    void OnBarChartClicked();
    void OnTimeAxisClicked();
    void OnWriteCsvFile();
    void OnWriteTlmFile();
    void OnInfo();
    // Opens the map window, or brings it to the front.
    void OnMap();
    // Opens the "Limits and alarms" window, or brings it to the front.
    void OnLimits();
    // Moves the scroll bar to the next record with a value outside a limit.
    void OnNextAlarm();
    void OnScreenshot();
    void OnPasteChanged();
    // Reads the given log files as if they had been chosen in the Open dialog.
    void OpenLogs(const QStringList& paths);
    void Disconnect();

    // --- How the session's reports are shown -----------------------------
    void ConnectSession();
    void ShowWaitCursor();
    void ShowNormalCursor();
    // Repaints, keeping the user's clicks and keys until the read is over.
    void PumpEvents();
    void ShowCritical(const QString& message);
    // Scroll bar, counter, record 1 and the chart after a read; also
    // restores the normal cursor.
    void PostLoadRefresh();
    // After a paste: the same field, chart fields and record (or the newest,
    // when the view was following it).
    void RefreshAfterPaste();
    void ShowStatus(const QString& text);
    // The status line: the countdown to the next pass while the session
    // watches passes, then the last message.
    void ShowStatusLine();
    // Finds the countdown again (every second while passes are watched).
    void UpdatePassCountdown();
    void ShowWritten(const std::optional<WriteResult>& result);

    // Open: empties the value boxes (the session empties the store).
    void ClearForOpen();
    // Shows record n (1..RecordCount) in the value boxes and the time label;
    // with no records, empties them.
    void ShowRecordAt(int n);
    // Plots field `index` over all records and names it in the chart frame.
    void PlotFieldAt(int index);
    // Plots the chart's fields as the buttons show them: the chosen field
    // and those added to it.
    void PlotChartFields();
    void ClearRecordDisplay();
    void WriteCounter();
    void MaterializeHexLog();
    // The value boxes' texts that differ from what the shown record gives:
    // the user's own, which the report keeps.
    EditedTexts EditedValueTexts() const;
    // Plots ChartFields when the time axis or several fields are asked for
    // and returns true; else leaves one field over record numbers to the
    // record-spaced chart (giving it statistics and its menu).
    bool PlotSeriesChart();
    void OnChartSaved(const WriteResult& result);
    // Ctrl+click on a field: adds it to the chart or takes it off.
    void ToggleChartFieldAt(int index);

    // The map follows the record shown; a click on the map shows its record.
    void FollowOnMap(int n);
    void ShowRecordFromMap(int n);

    // Limits: the menu bar's "Limits" and "Next alarm" while limits are in
    // force, the chart's limit lines, the shown record's boxes styled by
    // their values' states, the limits window and the menu text after the
    // events changed (at most once per turn of the event loop).
    void OnLimitsChanged();
    void ShowLimitsCommands();
    void StyleValueBoxes();
    void ScheduleLimitsView();
    void RefreshLimitsView();
    // A box's background when it shows no alarm: the selected field's, or white.
    void PaintPlainBox(int field);
    // The boxes' stale marker and the status line follow the session.
    void OnStaleChanged(bool stale);

    // Live link: the display refreshed at most four times a second.
    void ScheduleLiveRefresh();
    void RefreshLive();
    QString LiveStatusText() const;

    // Keeps the hidden picture box at the size of the client area.
    void ResizePicture2();

    // What the window remembers between runs: taken at start, kept when the
    // window closes.
    void RestoreView();
    void KeepView();

    const RecordStore& Records() const { return session_.Records(); }
    const RegionalSettings& Forms() const { return session_.Forms(); }

    Session& session_;
    WindowChoices choices_;
    QString viewMemoryFile_;
    QByteArray mapGeometry_;  // where the map window stood when it last closed
    int shownRecord_ = 0;  // the record the value boxes were last written from; 0: none
    std::shared_ptr<FileChooser> chooser_;
    std::function<void(const QString&)> showCritical_;

    QScrollArea* scroll_ = nullptr;  // holds the client area
    QWidget* client_ = nullptr;
    std::array<QRadioButton*, kFieldCount> option1_{};
    std::array<QLineEdit*, kFieldCount> text1_{};
    std::array<QLabel*, kFieldCount> label1_{};
    QButtonGroup* optionGroup_ = nullptr;
    QCheckBox* check2_ = nullptr;
    QLabel* label4_ = nullptr;
    QGroupBox* frame1_ = nullptr;
    QcpChart* chart_ = nullptr;
    SeriesChart* seriesChart_ = nullptr;
    QCheckBox* check3_ = nullptr;
    QCheckBox* check1_ = nullptr;
    QPushButton* command1_ = nullptr;
    QLineEdit* text4_ = nullptr;
    QLineEdit* text2_ = nullptr;
    QScrollBar* hscroll1_ = nullptr;
    QPlainTextEdit* text5_ = nullptr;
    QListWidget* list2_ = nullptr;
    QPlainTextEdit* text3_ = nullptr;
    QListWidget* list3_ = nullptr;
    QListWidget* list1_ = nullptr;
    QLabel* picture2_ = nullptr;
    QAction* menuFileOpen_ = nullptr;
    QAction* menuFileExit_ = nullptr;
    QAction* menuConnect_ = nullptr;
    QAction* menuDisconnect_ = nullptr;
    QAction* writeCsvFile_ = nullptr;
    QAction* writeTlmFile_ = nullptr;
    QAction* mnuInfo_ = nullptr;
    QPointer<QWidget> infoWindow_;
    QAction* mnuMap_ = nullptr;
    QPointer<MapWindow> mapWindow_;
    QAction* mnuLimits_ = nullptr;
    QAction* mnuNextAlarm_ = nullptr;
    QPointer<LimitsWindow> limitsWindow_;
    std::array<AlarmState, kFieldCount> boxStates_{};  // the state each value box shows
    bool limitsViewDue_ = false;
    QStringList earthImagePaths_;
    int mapRecord_ = 0;  // the record ShowRecordAt was last asked for, for the map

    // The hex log box is filled from the session's log only when someone looks.
    std::uint64_t hexLogShown_ = 0;  // the log's version the box holds
    bool waitCursor_ = false;

    // Live reception.
    LinkChooser linkChooser_;
    QTimer* liveRefresh_ = nullptr;
    QTimer* passClock_ = nullptr;
    std::function<double()> clock_;
    QString statusMessage_;  // the last message of the status line
    QString passCountdown_;  // "Next pass of PALUX-1 in 00:42:10, max 63°", or empty
    qint64 liveShownReceived_ = -1;  // beacons received when the display was last refreshed
    qint64 liveShownLeft_ = 0;       // records that had left the store then
};

// The counter text: "#position / maximum", or "#0 / 0" without records.
QString CounterText(int position, int maximum, int recordCount);

// The status line's words once a live link has filled the store:
// "Showing the newest 10,000 of 10,050 beacons received".
QString NewestShownText(qint64 received);

// The status line's words while a link's data are stale: "No beacon of
// PALUX-1 for 20 minutes (last at 2026-12-13 12:00:00 UTC)", or "... since
// connecting" before the first.
QString StaleText(std::string_view spacecraft, int minutes, const std::optional<QDateTime>& lastBeacon);

// Paths sorted as the file list keeps them: in reading order (reading_order.h).
QStringList SortedSelection(QStringList paths);

}  // namespace palux
