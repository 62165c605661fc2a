/*
 * Describes each of the 95 telemetry fields of a beacon in one constant table, and derives from
 * that table how far into the frame buffer each field reaches. A field is either value-coded or
 * raw. A value-coded field's digits start at payload offset `offset`, which is buffer index offset
 * + kPayloadOrigin; they are mapped onto min..max and then passed through the field's Conversion.
 * A raw field is a single byte read at rawIndex. The decoder builds one unrolled routine per row,
 * and uses FieldLastIndex to tell which fields a short frame still holds. kWholeBeaconLength, the
 * largest such index, is computed from the table at compile time and checked in the build.
 */
#pragma once

#include <array>
#include <string_view>

#include "frame_buffer.h"

namespace palux {

// Number of rows of kFieldTable and of values in every TelemetryRecord. The decoder's
// function-pointer table and its unrolled whole-frame path are sized by it too.
inline constexpr int kFieldCount = 95;

// How a field's number is obtained from the payload.
enum class Conversion {
    // With min 0 and max 224^width - 1, as most counters here have (50175 = 224^2 - 1, 2517630975
    // = 224^4 - 1), the scale is exactly 1 and the result is the integer of the digit string. For
    // example, two digits 1 and 5 give 1 * 224 + 5 = 229.
    Plain,       // the value code's result
    // Example: Sat Curr has two digits over 0..1023, so all-223 digits read 1023, and 1023 *
    // 4.8876 = 5000.0148 is its largest value.
    Mul,         // constant * v
    // Example: Battery Volt has one digit over 0..1023, so digit 223 gives 1023, and 1023 / 102.4
    // = 9.990234375.
    Div,         // v / constant (a true division)
    RadToDeg,    // RadToDeg(v)
    KelvinTemp,  // KelvinTemp(v)
    SolarTemp,   // SolarTemp(v)
    // min, max and constant are not read. Byte 32 reads 0 and byte 0 reads -32.
    RawDigit,    // RawDigit at rawIndex, no value code
    // The byte itself, 0..255, without 32 subtracted; min, max and constant are not read.
    RawByte,     // RawByte at rawIndex, no value code
};

// One telemetry field of the beacon payload. Captions and units are UTF-8.
struct FieldSpec {
    std::string_view caption;
    std::string_view unit;
    // Example: field 0's offset 9 puts its first digit at buffer index 9 + 25 = 34.
    int offset;           // payload offset of the first digit
    // Between 1 and 6 in this table, so the weights 224^(width-1-K) stay within kPowersOf224.
    int width;            // number of digits
    // Example: GPS Pos X has three digits over -8000000..8000000. All-zero digits read -8000000,
    // and every step of the digit string adds 16000000 / 11239423, since 224^3 - 1 = 11239423.
    double min;           // value of the all-zero digit string
    // It is reached only by the all-223 string. Because the division is by 224^width - 1, values
    // in between are generally not whole numbers unless the range equals that full scale.
    double max;           // value of the all-223 digit string
    Conversion conversion;
    // 0.0 in every row whose conversion is neither Mul nor Div; ApplyConversion reads it for those
    // two only.
    double constant;      // factor of Mul, divisor of Div
    // 0 in value-coded rows, where it is never read. In each raw row it equals offset +
    // kPayloadOrigin, for example 42 + 25 = 67 for Captain flag.
    int rawIndex;         // absolute buffer index of RawDigit / RawByte fields

    // Selects rawIndex over offset and width in FieldLastIndex. Raw fields also skip the value
    // code and ApplyConversion in the decoder.
    constexpr bool IsRaw() const {
        return conversion == Conversion::RawDigit || conversion == Conversion::RawByte;
    }
};

// The 95 fields by field index, in decoding order. The one place that gives
// each field its caption, unit, position, range and conversion.
inline constexpr std::array<FieldSpec, kFieldCount> kFieldTable{{
    {"Message Number", "", 9, 2, 0.0, 50175.0, Conversion::Plain, 0.0, 0},  // 0
    {"Posix Time sec", "s", 11, 4, 0.0, 2517630975.0, Conversion::Plain, 0.0, 0},  // 1
    {"Posix Time msc", "ms", 15, 2, 0.0, 1000.0, Conversion::Plain, 0.0, 0},  // 2
    {"Phone reboots", "", 17, 2, 0.0, 50175.0, Conversion::Plain, 0.0, 0},  // 3
    {"Router reboots", "", 19, 2, 0.0, 50175.0, Conversion::Plain, 0.0, 0},  // 4
    {"WD reboots", "mA", 21, 2, 0.0, 50175.0, Conversion::Plain, 0.0, 0},  // 5
    {"GPS Fix", "C", 23, 1, 0.0, 223.0, Conversion::Plain, 0.0, 0},  // 6
    {"LastDL Start", "s", 24, 4, 0.0, 2517630975.0, Conversion::Plain, 0.0, 0},  // 7
    {"NextDL Start", "s", 28, 4, 0.0, 2517630975.0, Conversion::Plain, 0.0, 0},  // 8
    {"DL Lock", "cnt", 32, 1, 0.0, 223.0, Conversion::Plain, 0.0, 0},  // 9
    {"DL TX", "cnt", 33, 2, 0.0, 50175.0, Conversion::Plain, 0.0, 0},  // 10
    {"XL sessions", "cnt", 35, 1, 0.0, 223.0, Conversion::Plain, 0.0, 0},  // 11
    {"XL pkts created", "cnt", 36, 2, 0.0, 50175.0, Conversion::Plain, 0.0, 0},  // 12
    {"XL TX", "cnt", 38, 2, 0.0, 50175.0, Conversion::Plain, 0.0, 0},  // 13
    {"XL RX", "cnt", 40, 2, 0.0, 50175.0, Conversion::Plain, 0.0, 0},  // 14
    {"Captain flag", "", 42, 1, 0.0, 0.0, Conversion::RawDigit, 0.0, 67},  // 15
    {"isCaptain flag", "", 43, 1, 0.0, 0.0, Conversion::RawDigit, 0.0, 68},  // 16
    {"Neg Packet", "cnt", 44, 1, 0.0, 223.0, Conversion::Plain, 0.0, 0},  // 17
    {"Promote Packet", "cnt", 45, 1, 0.0, 223.0, Conversion::Plain, 0.0, 0},  // 18
    {"My DL Packets", "cnt", 46, 2, 0.0, 50175.0, Conversion::Plain, 0.0, 0},  // 19
    {"My batt Voltage", "V", 48, 1, 0.0, 1023.0, Conversion::Div, 102.4, 0},  // 20
    {"My NextDL Len", "s", 49, 2, 0.0, 50175.0, Conversion::Plain, 0.0, 0},  // 21
    {"RX DL Packets", "cnt", 51, 2, 0.0, 50175.0, Conversion::Plain, 0.0, 0},  // 22
    {"RX Batt Voltage", "V", 53, 1, 0.0, 1023.0, Conversion::Div, 102.4, 0},  // 23
    {"RX NextDL Len", "s", 54, 2, 0.0, 50175.0, Conversion::Plain, 0.0, 0},  // 24
    {"Cmd Uplink RX", "cnt", 56, 1, 0.0, 223.0, Conversion::Plain, 0.0, 0},  // 25
    {"Cmd Xlink TX", "cnt", 57, 1, 0.0, 223.0, Conversion::Plain, 0.0, 0},  // 26
    {"Cmd Xlink RX", "cnt", 58, 1, 0.0, 223.0, Conversion::Plain, 0.0, 0},  // 27
    {"Cmd Executed", "cnt", 59, 1, 0.0, 223.0, Conversion::Plain, 0.0, 0},  // 28
    {"GPS Time", "", 60, 6, 0.0, 126324651851775.0, Conversion::Plain, 0.0, 0},  // 29
    {"GPS Pos X", "m", 66, 3, -8000000.0, 8000000.0, Conversion::Plain, 0.0, 0},  // 30
    {"GPS Pos Y", "m", 69, 3, -8000000.0, 8000000.0, Conversion::Plain, 0.0, 0},  // 31
    {"GPS Pos Z", "m", 72, 3, -8000000.0, 8000000.0, Conversion::Plain, 0.0, 0},  // 32
    {"GPS Vel X", "m/s", 75, 2, -8000.0, 8000.0, Conversion::Plain, 0.0, 0},  // 33
    {"GPS Vel Y", "m/s", 77, 2, -8000.0, 8000.0, Conversion::Plain, 0.0, 0},  // 34
    {"GPS Vel Z", "m/s", 79, 2, -8000.0, 8000.0, Conversion::Plain, 0.0, 0},  // 35
    {"GPS Posix", "ms", 81, 6, 0.0, 126324651851775.0, Conversion::Div, 1000.0, 0},  // 36
    {"ADCS Mode", "", 87, 1, 0.0, 0.0, Conversion::RawDigit, 0.0, 112},  // 37
    {"Bdot Time", "s", 88, 4, 0.0, 2517630975.0, Conversion::Plain, 0.0, 0},  // 38
    {"Bdot Mag X", "µT", 92, 2, -999.0, 999.0, Conversion::Plain, 0.0, 0},  // 39
    {"Bdot Mag Y", "µT", 94, 2, -999.0, 999.0, Conversion::Plain, 0.0, 0},  // 40
    {"Bdot Mag Z", "µT", 96, 2, -999.0, 999.0, Conversion::Plain, 0.0, 0},  // 41
    {"Bdot Gyro X", "deg/s", 98, 2, -5.0, 5.0, Conversion::RadToDeg, 0.0, 0},  // 42
    {"Bdot Gyro Y", "deg/s", 100, 2, -5.0, 5.0, Conversion::RadToDeg, 0.0, 0},  // 43
    {"Bdot Gyro Z", "deg/s", 102, 2, -5.0, 5.0, Conversion::RadToDeg, 0.0, 0},  // 44
    {"Bdot MagTor X", "", 104, 2, -255.0, 255.0, Conversion::Plain, 0.0, 0},  // 45
    {"Bdot MagTor Y", "", 106, 2, -255.0, 255.0, Conversion::Plain, 0.0, 0},  // 46
    {"Bdot MagTor Z", "", 108, 2, -255.0, 255.0, Conversion::Plain, 0.0, 0},  // 47
    {"Bdot dTime*", "s", 110, 2, 0.0, 50175.0, Conversion::Plain, 0.0, 0},  // 48
    {"Bdot Mag X*", "µT", 112, 2, -999.0, 999.0, Conversion::Plain, 0.0, 0},  // 49
    {"Bdot Mag Y*", "µT", 114, 2, -999.0, 999.0, Conversion::Plain, 0.0, 0},  // 50
    {"Bdot Mag Z*", "µT", 116, 2, -999.0, 999.0, Conversion::Plain, 0.0, 0},  // 51
    {"Bdot Gyro X*", "deg/s", 118, 2, -5.0, 5.0, Conversion::RadToDeg, 0.0, 0},  // 52
    {"Bdot Gyro Y*", "deg/s", 120, 2, -5.0, 5.0, Conversion::RadToDeg, 0.0, 0},  // 53
    {"Bdot Gyro Z*", "deg/s", 122, 2, -5.0, 5.0, Conversion::RadToDeg, 0.0, 0},  // 54
    {"Bdot MagTor X*", "", 124, 2, -255.0, 255.0, Conversion::Plain, 0.0, 0},  // 55
    {"Bdot MagTor Y*", "", 126, 2, -255.0, 255.0, Conversion::Plain, 0.0, 0},  // 56
    {"Bdot MagTor Z*", "", 128, 2, -255.0, 255.0, Conversion::Plain, 0.0, 0},  // 57
    {"Bdot X*", "µT/s", 130, 2, -50.0, 50.0, Conversion::Plain, 0.0, 0},  // 58
    {"Bdot Y*", "µT/s", 132, 2, -50.0, 50.0, Conversion::Plain, 0.0, 0},  // 59
    {"Bdot Z*", "µT/s", 134, 2, -50.0, 50.0, Conversion::Plain, 0.0, 0},  // 60
    {"Alignment Error", "rad", 136, 1, 0.0, 3.2, Conversion::Plain, 0.0, 0},  // 61
    {"Pointing Error", "rad", 137, 1, 0.0, 3.2, Conversion::Plain, 0.0, 0},  // 62
    {"SI Time", "sec", 138, 4, 0.0, 2517630975.0, Conversion::Plain, 0.0, 0},  // 63
    {"Sat Curr", "mA", 142, 2, 0.0, 1023.0, Conversion::Mul, 4.8876, 0},  // 64
    {"STENSAT Curr", "mA", 144, 2, 0.0, 1023.0, Conversion::Mul, 0.2273, 0},  // 65
    {"EPS Curr", "mA", 146, 2, 0.0, 1023.0, Conversion::Mul, 0.2206, 0},  // 66
    {"Phone Curr", "mA", 148, 2, 0.0, 1023.0, Conversion::Mul, 0.1955, 0},  // 67
    {"ADCS Curr", "mA", 150, 2, 0.0, 1023.0, Conversion::Mul, 0.2506, 0},  // 68
    {"MHX Curr", "mA", 152, 2, 0.0, 1023.0, Conversion::Mul, 2.4438, 0},  // 69
    {"Router Curr", "mA", 154, 2, 0.0, 1023.0, Conversion::Mul, 0.1955, 0},  // 70
    {"GPS Curr", "mA", 156, 2, 0.0, 32000.0, Conversion::Mul, 0.0513, 0},  // 71
    {"Payload Curr", "mA", 158, 2, 0.0, 32000.0, Conversion::Mul, 0.0513, 0},  // 72
    {"Lithium Curr", "mA", 160, 2, 0.0, 1023.0, Conversion::Mul, 1.4375, 0},  // 73
    {"Solar +X Curr", "mA", 162, 1, 0.0, 1023.0, Conversion::Mul, 0.2444, 0},  // 74
    {"Solar -X Curr", "mA", 163, 1, 0.0, 1023.0, Conversion::Mul, 0.2444, 0},  // 75
    {"Solar +Y Curr", "mA", 164, 1, 0.0, 1023.0, Conversion::Mul, 0.2444, 0},  // 76
    {"Solar -Y Curr", "mA", 165, 1, 0.0, 1023.0, Conversion::Mul, 0.2444, 0},  // 77
    {"Solar +Z Curr", "mA", 166, 1, 0.0, 1023.0, Conversion::Mul, 0.2444, 0},  // 78
    {"Solar -Z Curr", "mA", 167, 1, 0.0, 1023.0, Conversion::Mul, 0.2444, 0},  // 79
    {"Lithium Temp", "C", 168, 2, 0.0, 1023.0, Conversion::KelvinTemp, 0.0, 0},  // 80
    {"EPS Temp", "C", 170, 2, 0.0, 1023.0, Conversion::KelvinTemp, 0.0, 0},  // 81
    {"ADCS MHX Temp", "C", 172, 2, 0.0, 1023.0, Conversion::KelvinTemp, 0.0, 0},  // 82
    {"Router Temp", "C", 174, 2, 0.0, 1023.0, Conversion::KelvinTemp, 0.0, 0},  // 83
    {"STENSAT Temp", "C", 176, 2, 0.0, 1023.0, Conversion::KelvinTemp, 0.0, 0},  // 84
    {"Phone Temp", "C", 178, 2, 0.0, 1023.0, Conversion::KelvinTemp, 0.0, 0},  // 85
    {"Solar +X Temp", "C", 180, 1, 0.0, 1023.0, Conversion::SolarTemp, 0.0, 0},  // 86
    {"Solar -X Temp", "C", 181, 1, 0.0, 1023.0, Conversion::SolarTemp, 0.0, 0},  // 87
    {"Solar +Y Temp", "C", 182, 1, 0.0, 1023.0, Conversion::SolarTemp, 0.0, 0},  // 88
    {"Solar -Y Temp", "C", 183, 1, 0.0, 1023.0, Conversion::SolarTemp, 0.0, 0},  // 89
    {"Solar +Z Temp", "C", 184, 1, 0.0, 1023.0, Conversion::SolarTemp, 0.0, 0},  // 90
    {"Solar -Z Temp", "C", 185, 1, 0.0, 1023.0, Conversion::SolarTemp, 0.0, 0},  // 91
    {"Refresh Time", "s", 188, 4, 0.0, 2517630975.0, Conversion::Plain, 0.0, 0},  // 92
    {"Battery Volt", "V", 192, 1, 0.0, 1023.0, Conversion::Div, 102.4, 0},  // 93
    {"Latest Activity", "", 193, 1, 0.0, 0.0, Conversion::RawByte, 0.0, 218},  // 94
}};

// The last buffer index that field `index` reads: a frame that ends
// before it does not hold the field.
constexpr int FieldLastIndex(int index) {
    // index must be 0..94; std::array's operator[] does not check it.
    const FieldSpec& f = kFieldTable[static_cast<std::size_t>(index)];
    // A raw field reaches only its own byte, and a value-coded field reaches its last digit. Field
    // 0 ends at 9 + 25 + 2 - 1 = 35, field 93 at 192 + 25 + 1 - 1 = 217, and raw field 94 at 218.
    return f.IsRaw() ? f.rawIndex : f.offset + kPayloadOrigin + f.width - 1;
}

// The length of a whole beacon frame: the last index any field reads.
inline constexpr int kWholeBeaconLength = [] {
    // Takes the maximum over all rows instead of the last row's end, so the result does not depend
    // on the order of the rows; here the maximum is field 94's rawIndex.
    int last = 0;
    for (int i = 0; i < kFieldCount; ++i) last = FieldLastIndex(i) > last ? FieldLastIndex(i) : last;
    return last;
}();
// A change to an offset, width or rawIndex that moves the end of the beacon fails the build.
// DecodeValues takes its whole-frame path only for frames that reach this index.
static_assert(kWholeBeaconLength == 218);

}  // namespace palux
