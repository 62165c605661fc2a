// The window's remembered view read from an arbitrary settings file. Checks
// that whatever the file holds, the memory is one the window could have
// made (a field 0..94; chart fields that begin with it, repeat none, hold
// 2 to 8 fields of at most two units), and that it is kept and taken back
// unchanged.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <QFile>
#include <QTemporaryDir>

#include "decoding/field_table.h"
#include "fuzz_support.h"
#include "presentation/chart_series.h"
#include "session/view_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("window.ini"));
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    const palux::ViewMemory memory = palux::LoadViewMemory(path);
    FUZZ_CHECK(memory.selectedField >= 0 && memory.selectedField < palux::kFieldCount);
    const std::vector<int>& fields = memory.chartFields;
    if (!fields.empty()) {
        FUZZ_CHECK(fields.size() >= 2 && fields.size() <= 8);
        FUZZ_CHECK(fields.front() == memory.selectedField);
        for (std::size_t k = 0; k < fields.size(); ++k) {
            FUZZ_CHECK(fields[k] >= 0 && fields[k] < palux::kFieldCount);
            FUZZ_CHECK(std::count(fields.begin(), fields.end(), fields[k]) == 1);
        }
        FUZZ_CHECK(palux::ChartUnits(fields).size() <= 2);
    }
    const QString again = dir.filePath(QStringLiteral("again.ini"));
    QFile::remove(again);
    FUZZ_CHECK(palux::SaveViewMemory(again, memory));
    FUZZ_CHECK(palux::LoadViewMemory(again) == memory);
    return 0;
}
