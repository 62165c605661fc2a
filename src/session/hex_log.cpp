#include "session/hex_log.h"

namespace palux {

void HexLog::Clear(std::size_t limit) {
    text_.clear();
    text_.shrink_to_fit();
    start_ = 0;
    lengths_.clear();
    limit_ = limit;
    ++version_;
}

void HexLog::Append(std::string_view line) {
    text_.append(line);
    text_.push_back('\n');
    lengths_.push_back(static_cast<std::uint32_t>(line.size() + 1));
    if (limit_ > 0 && lengths_.size() > limit_) {
        start_ += lengths_.front();
        lengths_.pop_front();
        // The lines that left are cut off once they fill an eighth of the
        // buffer: the buffer stays near the size of the lines held, and each
        // byte is moved about seven times on its way through.
        if (start_ > text_.size() / 8) {
            text_.erase(0, start_);
            start_ = 0;
        }
    }
    ++version_;
}

QString HexLog::Text() const {
    return QString::fromLatin1(text_.data() + start_, static_cast<qsizetype>(text_.size() - start_));
}

}  // namespace palux
