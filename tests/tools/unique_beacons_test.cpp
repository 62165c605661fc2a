#include "decode/unique_beacons.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "readers/kiss_reader.h"
#include "readers/kiss_writer.h"

namespace palux {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A frame of `length` bytes (buffer indexes 1..length), byte i being i + 1
// but for those set in `put`.
Bytes Frame(std::size_t length, std::vector<std::pair<std::size_t, std::uint8_t>> put = {}) {
    Bytes frame(length);
    for (std::size_t i = 0; i < length; ++i) frame[i] = static_cast<std::uint8_t>(i + 1);
    for (const auto& [index, value] : put) frame[index - 1] = value;
    return frame;
}

// The frame's bytes from the payload tag (buffer index 25) on.
Bytes Identity(const Bytes& frame) { return Bytes(frame.begin() + 24, frame.end()); }

// The bytes on file after the frame's opening FEND, with what follows it.
Bytes OnFile(const Bytes& frame, const Bytes& after = {kFend, 0x00, 0x33}) {
    Bytes out;
    AppendKissFrame(out, frame);
    out.erase(out.begin());
    out.insert(out.end(), after.begin(), after.end());
    return out;
}

struct IdentityCase {
    const char* name;
    Bytes onFile;
    Bytes identity;
    bool same;
};

// A kept beacon read back from its log equals a new one's bytes exactly when
// the KISS parser would give the same bytes from the payload tag to the end.
TEST(FrameOnFileHasIdentity, ComparesTheUnescapedBytesOfTheFrameOnly) {
    const Bytes plain = Frame(60);
    const Bytes escapedIdentity = Frame(60, {{30, kFend}, {31, kFesc}, {60, kFend}});
    const Bytes escapedHeader = Frame(60, {{3, kFend}, {24, kFesc}});
    Bytes lone = OnFile(Frame(40));  // a FESC before an ordinary byte stands for itself
    lone.insert(lone.begin() + 30, kFesc);
    const Bytes loneIdentity = Identity(Frame(41, {{31, kFesc}, {32, 31}, {33, 32}, {34, 33}, {35, 34}, {36, 35},
                                                   {37, 36}, {38, 37}, {39, 38}, {40, 39}, {41, 40}}));
    Bytes escapeBeforeEnd = OnFile(Frame(40), {});
    escapeBeforeEnd.insert(escapeBeforeEnd.end() - 1, kFesc);  // FESC FEND: the FESC is the last byte
    Bytes identityEndingInFesc = Identity(Frame(40));
    identityEndingInFesc.push_back(kFesc);
    Bytes cut = OnFile(plain, {});
    cut.pop_back();

    const std::vector<IdentityCase> cases = {
        {"plain", OnFile(plain), Identity(plain), true},
        {"last byte differs", OnFile(plain), Identity(Frame(60, {{60, 0}})), false},
        {"first identity byte differs", OnFile(plain), Identity(Frame(60, {{25, 0}})), false},
        {"header differs only", OnFile(Frame(60, {{16, 'S'}})), Identity(plain), true},
        {"frame one byte longer", OnFile(Frame(61)), Identity(plain), false},
        {"frame one byte shorter", OnFile(Frame(59)), Identity(plain), false},
        {"escapes in the identity", OnFile(escapedIdentity), Identity(escapedIdentity), true},
        {"escapes in the identity, unescaped differs", OnFile(escapedIdentity), Identity(plain), false},
        {"escapes in the header", OnFile(escapedHeader), Identity(escapedHeader), true},
        {"lone FESC", lone, loneIdentity, true},
        {"FESC before the closing FEND", escapeBeforeEnd, identityEndingInFesc, true},
        {"no closing FEND", cut, Identity(plain), false},
        {"only the header", Bytes(plain.begin(), plain.begin() + 24), Identity(plain), false},
    };
    for (const IdentityCase& c : cases) {
        EXPECT_EQ(FrameOnFileHasIdentity(c.onFile, c.identity), c.same) << c.name;
    }
}

// A network file's frame is its hex (the bytes after the command byte), in
// either case, up to a character that is not a hex digit.
TEST(HexOnFileHasIdentity, ComparesTheBytesOfTheHexUpToItsEnd) {
    const Bytes plain = Frame(60);
    const auto hexOf = [](const Bytes& frame, const std::string& after, bool lower = false) {
        std::string hex;
        for (std::size_t i = 1; i < frame.size(); ++i) {
            const auto h = HexByte(frame[i]);
            hex += lower ? static_cast<char>(std::tolower(h[0])) : h[0];
            hex += lower ? static_cast<char>(std::tolower(h[1])) : h[1];
        }
        hex += after;
        return Bytes(hex.begin(), hex.end());
    };
    const std::vector<IdentityCase> cases = {
        {"plain, line end", hexOf(plain, "\n"), Identity(plain), true},
        {"plain, end of file", hexOf(plain, ""), Identity(plain), true},
        {"lower case, JSON quote", hexOf(plain, "\",", true), Identity(plain), true},
        {"header differs only", hexOf(Frame(60, {{16, 'S'}}), "\n"), Identity(plain), true},
        {"last byte differs", hexOf(plain, "\n"), Identity(Frame(60, {{60, 0}})), false},
        {"frame one byte longer", hexOf(Frame(61), "\n"), Identity(plain), false},
        {"frame one byte shorter", hexOf(Frame(59), "\n"), Identity(plain), false},
        {"not hex in the header", [&] { Bytes b = hexOf(plain, "\n"); b[3] = 'x'; return b; }(), Identity(plain), false},
    };
    for (const IdentityCase& c : cases) {
        EXPECT_EQ(HexOnFileHasIdentity(c.onFile, c.identity), c.same) << c.name;
    }
}

}  // namespace
}  // namespace palux
