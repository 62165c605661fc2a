#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "export/atomic_file.h"
#include "export/straight_writer.h"
#include "export/streamed_file.h"
#include "export_test_support.h"
#include "file_size_limit.h"

namespace palux {
namespace {

using test::FileBytes;

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Names in the folder, to see that no temporary file was left behind.
QStringList Entries(const QTemporaryDir& dir) {
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

using test::FileSizeLimit;

class WriteFileAtomicallyTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    std::string Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)).toStdString(); }
};

TEST_F(WriteFileAtomicallyTest, WritesANewFile) {
    const std::string bytes = std::string("a;b;\r\n\xB5T;\r\n") + std::string(1, '\0') + "end";
    const WriteResult result = WriteFileAtomically(Path("beacon.csv"), bytes);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.path, Path("beacon.csv"));
    EXPECT_EQ(result.reason, "");
    EXPECT_EQ(FileBytes(dir.filePath("beacon.csv")), bytes);
    EXPECT_EQ(Entries(dir), QStringList{"beacon.csv"});
}

TEST_F(WriteFileAtomicallyTest, NewFileIsReadableByOthers) {
    const mode_t previous = umask(022);
    const WriteResult result = WriteFileAtomically(Path("beacon.csv"), "x");
    umask(previous);
    ASSERT_TRUE(result.ok);
    struct stat info {};
    ASSERT_EQ(stat(Path("beacon.csv").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(WriteFileAtomicallyTest, ReplacesAnExistingFile) {
    WriteBytes(dir.filePath("beacon.csv"), QByteArray(5000, 'o'));
    const WriteResult result = WriteFileAtomically(Path("beacon.csv"), "new");
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(FileBytes(dir.filePath("beacon.csv")), "new");
}

// A pipe (or a device such as /dev/null) is written to, never replaced by a
// regular file: as root, a rename over /dev/null would break the machine.
TEST_F(WriteFileAtomicallyTest, WritesIntoAPipeInsteadOfReplacingIt) {
    const std::string fifo = Path("points.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const WriteResult result = WriteFileAtomically(fifo, "line\n");
    EXPECT_TRUE(result.ok) << result.reason;
    char got[16] = {};
    EXPECT_EQ(read(reader, got, sizeof got), 5);
    close(reader);
    EXPECT_STREQ(got, "line\n");
    struct stat info {};
    ASSERT_EQ(lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(Entries(dir), QStringList{"points.fifo"});
}

struct FailureCase {
    const char* name;
    const char* path;   // inside the test folder
    const char* reason;
};

class WriteFailureTest : public WriteFileAtomicallyTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(WriteFailureTest, ReportsTheCauseAndLeavesTheFolderAsItWas) {
    // Tests may run as root, which ignores permissions: these paths fail for
    // every user.
    WriteBytes(dir.filePath("plain"), "keep");
    ASSERT_TRUE(QDir(dir.path()).mkpath("folder/inside"));
    const QStringList before = Entries(dir);

    const WriteResult result = WriteFileAtomically(Path(GetParam().path), "data");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.path, Path(GetParam().path));
    EXPECT_EQ(result.reason, GetParam().reason);
    EXPECT_EQ(Entries(dir), before);
    EXPECT_EQ(FileBytes(dir.filePath("plain")), "keep");
    EXPECT_TRUE(QFileInfo(dir.filePath("folder/inside")).isDir());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteFailureTest,
    ::testing::Values(FailureCase{"ParentIsAFile", "plain/beacon.csv", "Not a directory"},
                      FailureCase{"FolderStandsThere", "folder", "Filename refers to a directory"},
                      FailureCase{"NoSuchFolder", "missing/beacon.csv", "No such file or directory"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WriteFileAtomicallyTest, FailureWhileWritingKeepsTheOldFile) {
    WriteBytes(dir.filePath("beacon.csv"), "old contents");
    for (const std::size_t size : {std::size_t{3000}, std::size_t{300000}}) {  // buffered and direct sizes
        WriteResult result;
        {
            const FileSizeLimit limit(1024);
            result = WriteFileAtomically(Path("beacon.csv"), std::string(size, 'x'));
        }
        EXPECT_FALSE(result.ok) << size;
        EXPECT_EQ(result.reason, "File too large") << size;
        EXPECT_EQ(FileBytes(dir.filePath("beacon.csv")), "old contents") << size;
        EXPECT_EQ(Entries(dir), QStringList{"beacon.csv"}) << size;
    }
}

// A long file written piece by piece, as palux-decode writes its archives
// (the file system takes its blocks ahead of its bytes), holds its bytes and
// no more once in place, and keeps no block beyond them; under a limit of
// the file size it is still written while its bytes fit.
TEST_F(WriteFileAtomicallyTest, LongFileWrittenInPiecesHoldsItsBytesAlone) {
    std::string bytes;
    for (long long k = 0; bytes.size() < (24u << 20); ++k) bytes += std::to_string(k * 7919) + ";\r\n";
    for (const bool limited : {false, true}) {
        const auto size = static_cast<long>(bytes.size());
        const FileSizeLimit limit(limited ? size + 4096 : RLIM_INFINITY);
        StreamedFile file(Path("long.csv"));
        ASSERT_TRUE(file.Open());
        for (std::size_t at = 0; at < bytes.size(); at += 170001) {
            ASSERT_TRUE(file.Write(std::string_view(bytes).substr(at, 170001))) << file.Reason();
        }
        ASSERT_TRUE(file.Commit()) << file.Reason();
        struct stat info {};
        ASSERT_EQ(stat(Path("long.csv").c_str(), &info), 0);
        EXPECT_EQ(info.st_size, size);
        EXPECT_TRUE(FileBytes(dir.filePath("long.csv")) == bytes) << limited;  // no diff of 24 MB on failure
        EXPECT_LT(info.st_blocks * 512, size + (1 << 20)) << "blocks kept past the end";
        EXPECT_EQ(Entries(dir), QStringList{"long.csv"});
    }
}

// Bytes whose every block differs, so that a block written in the wrong
// place or twice shows.
std::string PatternBytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + (i >> 12) * 7 + (i >> 20)) & 0xFF);
    return bytes;
}

bool SameBytes(const std::string& file, const std::string& bytes) {
    return file.size() == bytes.size() &&
           std::memcmp(file.data(), bytes.data(), bytes.size()) == 0;
}

// Written straight to the disk, a file holds exactly its bytes whatever the
// sizes of the whole and of the pieces: a whole less than a block, whole
// buffers, a last buffer cut short, whose last bytes go through the cache.
TEST_F(WriteFileAtomicallyTest, StraightFileHoldsItsBytesWhateverTheSizes) {
    constexpr std::size_t kBuffer = StraightWriter::kBufferBytes;
    std::mt19937 random(20161005);
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{4095}, std::size_t{4096},
                                   std::size_t{4097}, kBuffer - 1, kBuffer, kBuffer + 4096,
                                   3 * kBuffer + 12345}) {
        const std::string bytes = PatternBytes(size);
        WriteBytes(dir.filePath("archive.csv"), "old contents");
        StreamedFile file(Path("archive.csv"), StreamedFile::Writing::kStraight);
        ASSERT_TRUE(file.Open());
        for (std::size_t at = 0; at < size;) {
            const std::size_t piece = std::min<std::size_t>(size - at, 1 + random() % 600000);
            ASSERT_TRUE(file.Write(std::string_view(bytes).substr(at, piece))) << file.Reason();
            at += piece;
        }
        ASSERT_TRUE(file.Commit()) << file.Reason();
        EXPECT_TRUE(SameBytes(FileBytes(dir.filePath("archive.csv")), bytes)) << size;
        EXPECT_EQ(Entries(dir), QStringList{"archive.csv"}) << size;
    }
}

// Where the file system takes writes past its cache, whole buffers go that
// way: a buffer out of line with the disk's blocks would make it fall back
// to the cache without a word.
TEST_F(WriteFileAtomicallyTest, StraightWriterKeepsPastTheCache) {
    const std::string path = Path("straight.lp");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_DIRECT) != 0) {
        ::close(fd);
        GTEST_SKIP() << "this file system does not take writes past its cache";
    }
    const std::string bytes = PatternBytes(2 * StraightWriter::kBufferBytes + 70000);
    {
        StraightWriter writer(fd);
        for (std::size_t at = 0; at < bytes.size(); at += 65537) {
            ASSERT_TRUE(writer.Write(std::string_view(bytes).substr(at, 65537)));
        }
        ASSERT_TRUE(writer.Finish()) << std::strerror(writer.Error());
        EXPECT_TRUE(writer.Straight());
    }
    ASSERT_EQ(::close(fd), 0);
    EXPECT_TRUE(SameBytes(FileBytes(dir.filePath("straight.lp")), bytes));
}

// A write that fails on the writer's own thread is reported (at a later
// Write or at Commit) with its cause, and the old file stays; so does a
// file dropped while the thread writes. The limits fall on a block and
// inside one, where the system cuts the write short off the block size.
TEST_F(WriteFileAtomicallyTest, StraightFileFailureKeepsTheOldFile) {
    const std::string bytes = PatternBytes(5 * StraightWriter::kBufferBytes);
    for (const long limit : {long{StraightWriter::kBufferBytes * 2}, long{StraightWriter::kBufferBytes * 2 + 1000},
                             long{-1}}) {
        WriteBytes(dir.filePath("archive.csv"), "old contents");
        {
            const FileSizeLimit guard(limit < 0 ? RLIM_INFINITY : static_cast<rlim_t>(limit));
            StreamedFile file(Path("archive.csv"), StreamedFile::Writing::kStraight);
            ASSERT_TRUE(file.Open());
            bool written = true;
            for (std::size_t at = 0; at < bytes.size() && written; at += 300001) {
                written = file.Write(std::string_view(bytes).substr(at, 300001));
            }
            if (limit < 0) {
                ASSERT_TRUE(written);  // dropped without Commit
            } else {
                EXPECT_FALSE(written && file.Commit()) << limit;
                EXPECT_EQ(file.Reason(), "File too large") << limit;
            }
        }
        EXPECT_EQ(FileBytes(dir.filePath("archive.csv")), "old contents") << limit;
        EXPECT_EQ(Entries(dir), QStringList{"archive.csv"}) << limit;
    }
}

// A full file system cannot be made here without privileges; set
// PALUX_FULL_FOLDER to a folder on a full file system to run this.
TEST_F(WriteFileAtomicallyTest, FullFileSystem) {
    const char* folder = std::getenv("PALUX_FULL_FOLDER");
    if (folder == nullptr) GTEST_SKIP() << "PALUX_FULL_FOLDER not set";
    const std::string path = std::string(folder) + "/palux-full-test.csv";
    const WriteResult result = WriteFileAtomically(path, std::string(1 << 20, 'x'));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.reason, "No space left on device");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path)));
}

}  // namespace
}  // namespace palux
