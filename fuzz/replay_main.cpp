// Replays fuzz inputs through a target without libFuzzer: every file named
// on the command line, or every file in a folder named there.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// Declared here and defined by the target this file is linked with; main calls it once for each
// input file read.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

int ReplayFile(const std::filesystem::path& path) {
    // Binary mode hands the bytes over unchanged, so CR LF pairs reach the target as they are in
    // the file.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // An empty file is still passed on, with size 0.
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    // Returns 1 only when the file cannot be opened, and 0 once the target has run on it.
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int failures = 0;
    long replayed = 0;
    for (int a = 1; a < argc; ++a) {
        const std::filesystem::path arg(argv[a]);
        if (std::filesystem::is_directory(arg)) {
            // Subfolders are walked too; only regular files are replayed, and folders and other
            // entries are passed over.
            for (const auto& e : std::filesystem::recursive_directory_iterator(arg)) {
                if (e.is_regular_file()) {
                    failures += ReplayFile(e.path());
                    ++replayed;
                }
            }
        } else {
            failures += ReplayFile(arg);
            // Counted even when the file could not be read.
            ++replayed;
        }
    }
    std::printf("replayed %ld inputs\n", replayed);
    // Exit status is 1 if any file could not be read, even when the others replayed.
    return failures == 0 ? 0 : 1;
}
