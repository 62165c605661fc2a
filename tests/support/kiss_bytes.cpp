#include "kiss_bytes.h"

#include <cstdint>
#include <span>
#include <vector>

#include "mklog/log_generator.h"

namespace palux::test {

QByteArray KissFrame(const QByteArray& frame) {
    std::vector<std::uint8_t> out;
    AppendKissFrame(out, std::span(reinterpret_cast<const std::uint8_t*>(frame.constData()),
                                   static_cast<std::size_t>(frame.size())));
    return QByteArray(reinterpret_cast<const char*>(out.data()), static_cast<qsizetype>(out.size()));
}

}  // namespace palux::test
