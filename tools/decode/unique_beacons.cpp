#include "decode/unique_beacons.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "decoding/frame_buffer.h"
#include "readers/kiss_reader.h"
#include "readers/network_files.h"

namespace palux {
namespace {

constexpr int kIdentityStart = kPayloadOrigin;  // the payload tag
constexpr int kOffsetBits = 44;
// The longest frame on file: 512 bytes, each escaped into two, and its FENDs.
constexpr std::size_t kLongestFrameOnFile = 2 * kFrameBufferSize + 2;
// Frame bytes in front of the payload tag that a network file's hex holds
// (all but the command byte).
constexpr std::size_t kHexBytesBeforeIdentity = kIdentityStart - 2;

__extension__ typedef unsigned __int128 Wide;

std::uint64_t Mix(std::uint64_t a, std::uint64_t b) {
    const Wide product = static_cast<Wide>(a) * b;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

}  // namespace

std::span<const std::uint8_t> BeaconIdentity(const FrameState& state) {
    const int length = std::max<int>(state.FrameLength, kIdentityStart - 1);
    return {state.FrameBuffer.data() + kIdentityStart, static_cast<std::size_t>(length - kIdentityStart + 1)};
}

bool FrameOnFileHasIdentity(std::span<const std::uint8_t> onFile, std::span<const std::uint8_t> identity) {
    const std::size_t start = kIdentityStart - 1;  // frame bytes in front of the payload tag
    const std::size_t length = start + identity.size();
    const std::uint8_t* raw = onFile.data();
    // Most frames hold no escaped byte: their bytes compare as they stand.
    if (onFile.size() > length && raw[length] == kFend && std::memchr(raw, kFesc, length) == nullptr &&
        std::memchr(raw, kFend, length) == nullptr) {
        return std::memcmp(raw + start, identity.data(), identity.size()) == 0;
    }
    // Else the bytes are read back as the KISS parser reads them.
    std::size_t at = 0;  // index in the frame
    const auto same = [&](std::uint8_t b) {
        if (at >= length || (at >= start && identity[at - start] != b)) return false;
        ++at;
        return true;
    };
    bool escaped = false;
    for (const std::uint8_t b : onFile) {
        if (escaped) {
            escaped = false;
            if (b == kTfend || b == kTfesc) {
                if (!same(b == kTfend ? kFend : kFesc)) return false;
                continue;
            }
            if (!same(kFesc)) return false;  // a FESC before any other byte stands for itself
        }
        if (b == kFend) return at == length;
        if (b == kFesc) {
            escaped = true;
        } else if (!same(b)) {
            return false;
        }
    }
    return false;  // the frame's end was not read
}

bool HexOnFileHasIdentity(std::span<const std::uint8_t> onFile, std::span<const std::uint8_t> identity) {
    const std::size_t digits = 2 * (kHexBytesBeforeIdentity + identity.size());
    if (onFile.size() < digits) return false;
    const auto* hex = reinterpret_cast<const char*>(onFile.data());
    if (onFile.size() > digits && HexDigitValue(hex[digits]) >= 0) return false;  // a longer frame
    for (std::size_t k = 0; k < 2 * kHexBytesBeforeIdentity; ++k) {
        if (HexDigitValue(hex[k]) < 0) return false;
    }
    for (std::size_t i = 0; i < identity.size(); ++i) {
        const std::size_t at = 2 * (kHexBytesBeforeIdentity + i);
        const int high = HexDigitValue(hex[at]);
        const int low = HexDigitValue(hex[at + 1]);
        if (high < 0 || low < 0 || ((high << 4) | low) != identity[i]) return false;
    }
    return true;
}

std::uint64_t HashBytes(std::span<const std::uint8_t> bytes) {
    constexpr std::uint64_t k0 = 0xa0761d6478bd642full, k1 = 0xe7037ed1a0b428dbull, k2 = 0x8ebc6af09c88c6e3ull;
    std::uint64_t h = k0 ^ bytes.size();
    std::size_t at = 0;
    for (; at + 16 <= bytes.size(); at += 16) {
        std::uint64_t a = 0, b = 0;
        std::memcpy(&a, bytes.data() + at, 8);
        std::memcpy(&b, bytes.data() + at + 8, 8);
        h = Mix(a ^ k1, b ^ h);
    }
    std::uint64_t a = 0, b = 0;
    const std::size_t rest = bytes.size() - at;
    std::memcpy(&a, bytes.data() + at, std::min<std::size_t>(rest, 8));
    if (rest > 8) std::memcpy(&b, bytes.data() + at + 8, rest - 8);
    h = Mix(a ^ k1, b ^ h ^ k2);
    return Mix(h ^ k2, k1);
}

UniqueBeacons::UniqueBeacons(std::vector<std::string> logs, std::size_t expectedBeacons)
    : logs_(std::move(logs)) {
    constexpr std::size_t kLargestFirstTable = std::size_t{1} << 21;  // 32 MB
    std::size_t slots = 1024;
    while (slots < kLargestFirstTable && slots * 3 < expectedBeacons * 4) slots *= 2;
    slots_ = MakeSlots(slots);
    slotCount_ = slots;
}

UniqueBeacons::~UniqueBeacons() {
    if (openFd_ >= 0) ::close(openFd_);
}

UniqueBeacons::Slots UniqueBeacons::MakeSlots(std::size_t count) {
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    const std::size_t bytes = (count * sizeof(Slot) + kHugePage - 1) / kHugePage * kHugePage;
    void* memory = std::aligned_alloc(kHugePage, bytes);
    if (memory == nullptr) throw std::bad_alloc();
    ::madvise(memory, bytes, MADV_HUGEPAGE);  // a hint: without huge pages all works the same
    Slot* table = static_cast<Slot*>(memory);
    std::uninitialized_fill_n(table, count, Slot{0, kEmpty});
    return Slots(table);
}

std::uint64_t UniqueBeacons::Prepare(const FrameState& state) const {
    const std::uint64_t hash = HashBytes(BeaconIdentity(state));
    __builtin_prefetch(&slots_[hash & (slotCount_ - 1)]);
    return hash;
}

bool UniqueBeacons::Keep(const FrameState& state, std::uint64_t hash, std::size_t logIndex,
                         std::uint64_t frameOffset) {
    const auto bytes = BeaconIdentity(state);
    const std::size_t mask = slotCount_ - 1;
    std::size_t at = hash & mask;
    for (; slots_[at].place != kEmpty; at = (at + 1) & mask) {
        if (slots_[at].hash != hash) continue;
        ++comparisons_;
        if (SameAsKept(bytes, slots_[at].place)) return false;
        ++collisions_;
    }
    slots_[at] = Slot{hash, static_cast<std::uint64_t>(logIndex) << kOffsetBits | frameOffset};
    if (++count_ * 4 > slotCount_ * 3) Grow();
    return true;
}

void UniqueBeacons::Grow() {
    Slots old = MakeSlots(slotCount_ * 2);
    old.swap(slots_);
    const std::size_t oldCount = slotCount_;
    slotCount_ *= 2;
    const std::size_t mask = slotCount_ - 1;
    for (std::size_t k = 0; k < oldCount; ++k) {
        const Slot& s = old[k];
        if (s.place == kEmpty) continue;
        std::size_t at = s.hash & mask;
        while (slots_[at].place != kEmpty) at = (at + 1) & mask;
        slots_[at] = s;
    }
}

// Reads the kept beacon's frame again from its log and compares its bytes.
// Beacons heard again mostly come in the order they were first heard, so
// the log is read a block at a time from the frame on, and the next frames
// compared are mostly found in the block already read.
bool UniqueBeacons::SameAsKept(std::span<const std::uint8_t> bytes, std::uint64_t place) {
    const std::size_t logIndex = static_cast<std::size_t>(place >> kOffsetBits);
    const std::uint64_t offset = place & ((std::uint64_t{1} << kOffsetBits) - 1);
    // A network file's frame: its hex digits and the character after them.
    const bool hex = IsHexLog(logIndex);
    // An equal frame on file: its FEND, each byte escaped at most, its FEND.
    const std::size_t frameLength = kIdentityStart - 1 + bytes.size();
    const std::size_t need = hex ? 2 * (kHexBytesBeforeIdentity + bytes.size()) + 1
                                 : std::min(2 * frameLength + 2, kLongestFrameOnFile);
    const bool inBlock = openFd_ >= 0 && openLog_ == logIndex && offset >= blockStart_ &&
                         offset + need <= blockStart_ + blockLength_;
    if (!inBlock && !ReadBlock(logIndex, offset, need)) return false;
    const std::size_t at = static_cast<std::size_t>(offset - blockStart_);
    const std::size_t have = std::min(need, blockLength_ - at);
    if (hex) return HexOnFileHasIdentity(std::span(readBack_.data() + at, have), bytes);
    if (have <= 1) return false;
    return FrameOnFileHasIdentity(std::span(readBack_.data() + at + 1, have - 1), bytes);
}

bool UniqueBeacons::IsHexLog(std::size_t logIndex) {
    if (hexLogs_.size() < logs_.size()) hexLogs_.resize(logs_.size(), -1);
    signed char& known = hexLogs_[logIndex];
    if (known < 0) known = LogFormOfFile(logs_[logIndex]) == LogForm::Kiss ? 0 : 1;
    return known == 1;
}

bool UniqueBeacons::ReadBlock(std::size_t logIndex, std::uint64_t offset, std::size_t need) {
    blockLength_ = 0;
    if (openFd_ < 0 || openLog_ != logIndex) {
        if (openFd_ >= 0) ::close(openFd_);
        openFd_ = ::open(logs_[logIndex].c_str(), O_RDONLY | O_CLOEXEC);
        openLog_ = logIndex;
        if (openFd_ < 0) return false;  // gone since it was read: keep the new beacon
    }
    readBack_.resize(std::max(kReadBlock, need));
    const ssize_t n = ::pread(openFd_, readBack_.data(), readBack_.size(), static_cast<off_t>(offset));
    if (n <= 0) return false;
    blockStart_ = offset;
    blockLength_ = static_cast<std::size_t>(n);
    return true;
}

}  // namespace palux
