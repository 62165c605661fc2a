#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QLocale>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "app/app_state.h"
#include "app/connect_dialog.h"
#include "decoding/field_table.h"
#include "presentation/regional_settings.h"
#include "export/write_result.h"
#include "live/link_connection.h"
#include "live/reception_log.h"
#include "map/earth_image.h"
#include "map/map_window.h"
#include "model/telemetry_model.h"
#include "readers/pasted_text.h"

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
class QScrollBar;
class QTimer;

namespace palux {

class FileChooser;
class LiveReceiver;
class QcpChart;
class SeriesChart;
struct WriteResult;

// Where the program looks for conf.ini and what it takes as its own folder.
struct StartupOptions {
    QString programFolder;  // empty: the folder of the program file
    QString confIniPath;    // empty: conf.ini in programFolder, else the user's (see config/app_settings.h)
};

// Title of the program's message boxes.
inline constexpr char kProgramTitle[] = "PALUX Telemetry Decoder";
inline constexpr char kWindowCaption[] = "PALUX Telemetry Decoder (QX7VB)";

// The program's one working window: 95 field rows showing one record, the
// record scroll bar and counter, the spacecraft switch, the time of the
// shown record, the chart, the status line and the menus. It is a view of
// its TelemetryModel: the model reads files, pasted text and the live link,
// and the window decides how each of its reports is shown.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    explicit MainWindow(const StartupOptions& options, QWidget* parent = nullptr);
    ~MainWindow() override;

    // --- State and controls -------------------------------------------------
    AppState& State() { return state_; }
    const AppState& State() const { return state_; }
    DecoderState& Decoder() { return *state_.decoder; }
    TelemetryModel& Model() { return model_; }

    const std::array<QRadioButton*, kFieldCount>& Option1() const { return option1_; }
    const std::array<QLineEdit*, kFieldCount>& Text1() const { return text1_; }
    const std::array<QLabel*, kFieldCount>& Label1() const { return label1_; }
    QLineEdit* Text4() const { return text4_; }    // status line
    QLineEdit* Text2() const { return text2_; }    // record counter
    QLabel* Label4() const { return label4_; }     // time of the shown record
    QPlainTextEdit* Text5() const { return text5_; }  // paste box
    QPlainTextEdit* Text3() const { return text3_; }  // hex log
    QListWidget* List2() const { return list2_; }
    QListWidget* List3() const { return list3_; }
    QCheckBox* Check1() const { return check1_; }  // bar chart
    QCheckBox* Check2() const { return check2_; }  // spacecraft switch
    QCheckBox* Check3() const { return check3_; }  // time axis
    QPushButton* Command1() const { return command1_; }  // screenshot
    QScrollBar* HScroll1() const { return hscroll1_; }
    QGroupBox* Frame1() const { return frame1_; }
    QLabel* Picture2() const { return picture2_; }
    QcpChart* Chart() const { return chart_; }
    SeriesChart* ChartView() const { return seriesChart_; }  // time axis, several fields
    QWidget* ClientArea() const { return client_; }
    QAction* MenuFileOpen() const { return menuFileOpen_; }
    QAction* MenuFileExit() const { return menuFileExit_; }
    QAction* MenuConnect() const { return menuConnect_; }
    QAction* MenuDisconnect() const { return menuDisconnect_; }
    // The live link while connected (or trying to connect).
    LiveReceiver* Live() const { return model_.Live(); }
    QAction* WriteCSVFile() const { return writeCsvFile_; }
    QAction* WriteTLMFile() const { return writeTlmFile_; }
    QAction* MnuInfo() const { return mnuInfo_; }
    QAction* MnuMap() const { return mnuMap_; }
    // The map window while it is open.
    MapWindow* Map() const { return mapWindow_; }
    // The about window while it is open.
    QPointer<QWidget>& InfoWindow() { return infoWindow_; }

    // Regional settings for numbers and dates.
    const RegionalSettings& DisplayLocale() const { return locale_; }
    void SetDisplayLocale(const RegionalSettings& settings) { locale_ = settings; }

    // --- Seams for tests ----------------------------------------------------
    void SetFileChooser(std::unique_ptr<FileChooser> chooser);
    // Receives the text of every critical message instead of a message box.
    void SetMessageSink(std::function<void(const QString&)> sink);
    // Where a map opened from now on looks for its Earth picture.
    void SetEarthImagePaths(const QStringList& paths) { earthImagePaths_ = paths; }
    // The Connect to TNC dialog, where the last link is kept, where the
    // reception log goes and how long a lost link waits to try again.
    void SetLinkChooser(LinkChooser chooser) { linkChooser_ = std::move(chooser); }
    void SetLinkIniPath(const QString& path) { linkIniPath_ = path; }
    void SetReceptionLogPlace(const ReceptionLogPlace& place) { logPlace_ = place; }
    void SetRetryTimings(const RetryTimings& timings) { retryTimings_ = timings; }

    // --- Operations ---------------------------------------------------------
    // Reads the given log files as if they had been chosen in the Open dialog.
    void OpenLogs(const QStringList& paths);
    // Shows record n (1..RecordCount) in the value boxes and the time label;
    // with no records, empties them.
    void ShowRecordAt(int n);
    // Plots field `index` over all records and names it in the chart frame.
    void PlotFieldAt(int index);
    // Receives beacons from a KISS TNC: empties the display and the store,
    // and shows the selected spacecraft's beacons as they arrive. The
    // reception log becomes the current file.
    void ConnectTo(const LinkSettings& link);
    // Ends the live link: reads what has arrived, flushes and closes the log.
    void Disconnect();
    // The hex log's text: one line per data frame read since the last Open.
    QString HexLogText() const;

    // --- How the model's reports are shown ---------------------------------
    void ShowWaitCursor();
    void ShowNormalCursor();
    // Repaints, keeping the user's clicks and keys until the read is over.
    void PumpEvents();
    void AppendHexLog(std::string_view line);
    // A critical message box (or the message sink); text in UTF-8.
    void ShowMessage(std::string_view text);
    void ShowCritical(const QString& message);
    // Scroll bar, counter, record 1 and the chart after a read; also
    // restores the normal cursor.
    void PostLoadRefresh();
    void AddLineLength(int length);
    void ShowStatus(std::string_view text);
    // The pasted-text reader's host, whose reports reach this window
    // through the model's signals.
    operator PasteHost&() { return model_.PasteReports(); }

public slots:
    void OnMenuFileOpen();
    void OnMenuFileExit();
    void OnConnectToTnc();
    void OnDisconnect();
    void OnOptionClicked(int index);
    void OnScrollChanged(int position);
    void OnSpacecraftClicked();
    void OnBarChartClicked();
    void OnTimeAxisClicked();
    // Implemented beside the exports, the about window and the screenshot.
    void OnWriteCsvFile();
    void OnWriteTlmFile();
    void OnInfo();
    // Opens the map window, or brings it to the front.
    void OnMap();
    void OnScreenshot();
    void OnPasteChanged();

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
    void Load(const StartupOptions& options);
    bool ApplyConfIni(const QString& path);  // true when it sets the picture folder
    void InitCaptions();

    // Open: empties the display and the store, then reads List3.
    void ResetForOpen();
    // The model's reports, connected once.
    void ConnectModel();
    void StartHexLog();
    void ClearRecordDisplay();
    void WriteCounter();
    void MaterializeHexLog();
    // Plots State().ChartFields when the time axis or several fields are
    // asked for and returns true; else leaves one field over record numbers
    // to the record-spaced chart (giving it statistics and its menu).
    bool PlotSeriesChart();
    void OnChartSaved(const WriteResult& result);
    // Ctrl+click on a field: adds it to the chart or takes it off.
    void ToggleChartFieldAt(int index);

    // The map follows the record shown; a click on the map shows its record.
    void FollowOnMap(int n);
    void ShowRecordFromMap(int n);

    // Live link: the display refreshed at most four times a second.
    void ScheduleLiveRefresh();
    void RefreshLive();
    QString LiveStatusText() const;

    // Keeps the hidden picture box at the size of the client area.
    void ResizePicture2();

    AppState state_;
    TelemetryModel model_{state_};  // reads into state_
    RegionalSettings locale_ = SystemRegionalSettings();
    int shownRecord_ = 0;  // the record the value boxes were last written from; 0: none
    std::unique_ptr<FileChooser> chooser_;
    std::function<void(const QString&)> messageSink_;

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
    QStringList earthImagePaths_ = DefaultEarthImagePaths();
    int mapRecord_ = 0;  // the record ShowRecordAt was last asked for, for the map

    // The hex log is kept here and handed to Text3 only when someone looks.
    std::string hexLog_;
    bool hexLogShown_ = true;
    bool waitCursor_ = false;

    // Live reception.
    LinkChooser linkChooser_ = ChooseLinkInDialog;
    QString linkIniPath_ = DefaultLinkIniPath();
    std::optional<ReceptionLogPlace> logPlace_;  // unset: the day's file in LOG_PATH or the data folder
    std::optional<std::string> confLogPath_;     // conf.ini's LOG_PATH
    RetryTimings retryTimings_;
    QTimer* liveRefresh_ = nullptr;
    int liveShownCount_ = -1;     // RecordCount when the display was last refreshed
};

// The counter text: "#position / maximum", or "#0 / 0" without records.
QString CounterText(int position, int maximum, int recordCount);

// Paths sorted as the file list keeps them: in reading order (reading_order.h).
QStringList SortedSelection(QStringList paths);

}  // namespace palux
