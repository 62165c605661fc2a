/*
 * Reads and writes the window's remembered view in an ini file through QSettings. Loading checks
 * each key on its own, so a bad value falls back to its ViewMemory default without touching the
 * others. The chosen field is read before the chart fields because the chart list must start with
 * it.
 */
#include "session/view_memory.h"

#include <algorithm>
#include <optional>

#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#include "decoding/field_table.h"
#include "presentation/chart_series.h"

namespace palux {
namespace {

constexpr char kBarChart[] = "chart/bars";
constexpr char kTimeAxis[] = "chart/timeAxis";
constexpr char kSelectedField[] = "chart/field";
constexpr char kChartFields[] = "chart/fields";
constexpr char kMainGeometry[] = "windows/main";
constexpr char kMapGeometry[] = "windows/map";

// Takes a field number written as text, with spaces around it allowed; anything that is not an
// integer in 0..kFieldCount-1 gives nothing.
std::optional<int> FieldNumber(const QVariant& value) {
    bool ok = false;
    const int field = value.toString().trimmed().toInt(&ok);
    if (!ok || field < 0 || field >= kFieldCount) return std::nullopt;
    return field;
}

// Accepts only true, false, 1 or 0, in any case and with spaces around them; anything else gives
// nothing, so the default stays.
std::optional<bool> Flag(const QVariant& value) {
    const QString text = value.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1")) return true;
    if (text == QLatin1String("false") || text == QLatin1String("0")) return false;
    return std::nullopt;
}

// The chart fields as the window could have made them by Ctrl+clicks from
// the chosen field; nothing when they could not.
std::optional<std::vector<int>> ChartFields(const QVariant& value, int selected) {
    const QStringList texts = value.toString().split(u',', Qt::SkipEmptyParts);
    std::vector<int> fields{selected};
    for (qsizetype k = 0; k < texts.size(); ++k) {
        const std::optional<int> field = FieldNumber(texts[k]);
        if (!field) return std::nullopt;
        // The list must start with the chosen field, which the vector already holds: with 3
        // chosen, "3,7" passes this step and "5,7" is refused.
        if (k == 0) {
            if (*field != selected) return std::nullopt;
            continue;
        }
        if (std::find(fields.begin(), fields.end(), *field) != fields.end()) return std::nullopt;
        const FieldChoice choice = ToggleChartField(fields, *field);
        if (choice.refusal) return std::nullopt;
        fields = choice.fields;
    }
    return fields;
}

}  // namespace

ViewMemory LoadViewMemory(const QString& iniPath) {
    ViewMemory memory;
    if (iniPath.isEmpty()) return memory;
    const QSettings ini(iniPath, QSettings::IniFormat);
    if (const auto bars = Flag(ini.value(kBarChart))) memory.barChart = *bars;
    if (const auto time = Flag(ini.value(kTimeAxis))) memory.timeAxis = *time;
    if (const auto field = FieldNumber(ini.value(kSelectedField))) memory.selectedField = *field;
    // The chart fields are checked against the selected field just loaded, or its default 0 when
    // that was refused; a one-field list means the same as an empty one, so only longer lists are
    // kept.
    if (ini.contains(kChartFields)) {
        // A list is kept as one text: QSettings would write a one-field list as a plain value.
        if (auto fields = ChartFields(ini.value(kChartFields), memory.selectedField); fields && fields->size() > 1) {
            memory.chartFields = std::move(*fields);
        }
    }
    memory.mainGeometry = ini.value(kMainGeometry).toByteArray();
    memory.mapGeometry = ini.value(kMapGeometry).toByteArray();
    return memory;
}

bool SaveViewMemory(const QString& iniPath, const ViewMemory& memory) {
    if (iniPath.isEmpty()) return false;
    QSettings ini(iniPath, QSettings::IniFormat);
    ini.setValue(kBarChart, memory.barChart);
    ini.setValue(kTimeAxis, memory.timeAxis);
    ini.setValue(kSelectedField, memory.selectedField);
    QStringList fields;
    for (const int f : memory.chartFields) fields << QString::number(f);
    // An empty list is written as an empty text, which LoadViewMemory reads back as the chosen
    // field alone, leaving chartFields empty; {3, 7} is written as "3,7".
    ini.setValue(kChartFields, fields.join(u','));
    if (!memory.mainGeometry.isEmpty()) ini.setValue(kMainGeometry, memory.mainGeometry);
    if (!memory.mapGeometry.isEmpty()) ini.setValue(kMapGeometry, memory.mapGeometry);
    // sync writes the file now, so status reports a failed write to the caller.
    ini.sync();
    return ini.status() == QSettings::NoError;
}

QString DefaultViewMemoryPath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/window.ini");
}

}  // namespace palux
