#include "decoding/cp1252.h"

#include <gtest/gtest.h>

namespace palux {
namespace {

TEST(Cp1252, EveryByteSurvivesARoundTrip) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    EXPECT_EQ(Cp1252FromUtf8(Utf8FromCp1252(all)), all);
}

TEST(Cp1252, KnownCharacters) {
    EXPECT_EQ(Cp1252FromUtf8("\xC2\xB5T"), "\xB5T");          // micro sign
    EXPECT_EQ(Cp1252FromUtf8("\xE2\x82\xAC"), "\x80");        // euro sign
    EXPECT_EQ(Cp1252FromUtf8("\xE4\xB8\xAD"), "?");           // no code in the page
    EXPECT_EQ(Cp1252FromUtf8("a\xFF" "b"), "a?b");            // malformed UTF-8
    EXPECT_EQ(Utf8FromCp1252("\xE4"), "\xC3\xA4");            // a umlaut
}

}  // namespace
}  // namespace palux
