// What the window remembers between runs, through a real settings file in a
// temporary folder: kept and taken back whole, and a file written by hand or
// by an older program gives the defaults wherever a value cannot be taken.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "session/view_memory.h"

namespace palux {
namespace {

bool WriteText(const QString& path, const QByteArray& text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

TEST(ViewMemory, KeptAndTakenBackWhole) {
    QTemporaryDir dir;
    const QString path = dir.filePath("sub/window.ini");
    ViewMemory memory;
    memory.barChart = false;
    memory.timeAxis = true;
    memory.selectedField = 93;
    memory.chartFields = {93, 20, 23};  // three voltages: one unit
    memory.mainGeometry = QByteArray("\x01\xD9\xD0\xCB main", 9);
    memory.mapGeometry = QByteArray("map");
    ASSERT_TRUE(SaveViewMemory(path, memory));
    EXPECT_EQ(LoadViewMemory(path), memory);

    // A file without it, and none at all: the defaults.
    EXPECT_EQ(LoadViewMemory(dir.filePath("missing.ini")), ViewMemory{});
    EXPECT_EQ(LoadViewMemory(QString()), ViewMemory{});
    EXPECT_FALSE(SaveViewMemory(QString(), memory));
}

TEST(ViewMemory, ValuesThatCannotBeTakenKeepTheirDefaults) {
    struct Case {
        const char* text;
        ViewMemory expected;
    };
    const auto with = [](int field, std::vector<int> fields = {}) {
        ViewMemory m;
        m.selectedField = field;
        m.chartFields = std::move(fields);
        return m;
    };
    ViewMemory timeOnly;
    timeOnly.timeAxis = true;
    const std::vector<Case> cases{
        {"[chart]\nfield=95\n", with(0)},
        {"[chart]\nfield=-1\n", with(0)},
        {"[chart]\nfield=seven\n", with(0)},
        {"[chart]\nfield=7\nfields=\"7,8\"\n", with(7, {7, 8})},
        {"[chart]\nfield=7\nfields=\"8,7\"\n", with(7)},              // not the chosen field first
        {"[chart]\nfield=7\nfields=\"7,8,8\"\n", with(7)},            // a field twice
        {"[chart]\nfield=9\nfields=\"9,10,11,12,13,14,17,18\"\n", with(9, {9, 10, 11, 12, 13, 14, 17, 18})},
        {"[chart]\nfield=9\nfields=\"9,10,11,12,13,14,17,18,19\"\n", with(9)},  // nine fields
        {"[chart]\nfield=93\nfields=\"93,0,1\"\n", with(93)},         // V, no unit, s: three units
        {"[chart]\nfield=7\nfields=\"7,x\"\n", with(7)},
        {"[chart]\nfield=7\nfields=7\n", with(7)},                    // the chosen field alone
        {"[chart]\nbars=maybe\ntimeAxis=true\n", timeOnly},
        {"not an ini file \xFF\x00 at all", with(0)},
    };
    QTemporaryDir dir;
    int k = 0;
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("%1.ini").arg(k++));
        ASSERT_TRUE(WriteText(path, QByteArray(c.text)));
        EXPECT_EQ(LoadViewMemory(path), c.expected) << c.text;
    }
}

}  // namespace
}  // namespace palux
