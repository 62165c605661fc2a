#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace palux {

inline constexpr std::uint8_t kSpacecraftJ = 106;  // 'j', PALUX-1
inline constexpr std::uint8_t kSpacecraftK = 107;  // 'k', PALUX-2

// One spacecraft of the pair, as every part of the program names it.
struct SpacecraftInfo {
    std::uint8_t id;           // the id byte its beacons carry
    int number;                // 1 or 2: the command lines' --spacecraft
    std::string_view name;     // "PALUX-1": output lines, points, captions
    std::string_view keyName;  // "PALUX1": the end of its conf.ini keys
};

inline constexpr std::array<SpacecraftInfo, 2> kSpacecraftTable{{
    {kSpacecraftJ, 1, "PALUX-1", "PALUX1"},
    {kSpacecraftK, 2, "PALUX-2", "PALUX2"},
}};

// The row of the spacecraft with this id byte; nullptr for any other byte.
constexpr const SpacecraftInfo* FindSpacecraft(std::uint8_t id) {
    for (const SpacecraftInfo& s : kSpacecraftTable) {
        if (s.id == id) return &s;
    }
    return nullptr;
}

// The row of --spacecraft N; nullptr for any other number.
constexpr const SpacecraftInfo* SpacecraftNumbered(int number) {
    for (const SpacecraftInfo& s : kSpacecraftTable) {
        if (s.number == number) return &s;
    }
    return nullptr;
}

// The row of --spacecraft given as text ("1", "2"); nullptr for any other.
constexpr const SpacecraftInfo* SpacecraftNumbered(std::string_view number) {
    if (number.size() != 1 || number[0] < '0' || number[0] > '9') return nullptr;
    return SpacecraftNumbered(number[0] - '0');
}

// "PALUX-1" or "PALUX-2"; empty for any other id byte.
constexpr std::string_view SpacecraftName(std::uint8_t id) {
    const SpacecraftInfo* s = FindSpacecraft(id);
    return s != nullptr ? s->name : std::string_view{};
}

}  // namespace palux
