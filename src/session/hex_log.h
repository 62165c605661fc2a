#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include <QString>

namespace palux {

// The hex log: one line of hex text per data frame. Unbounded while files
// are read; a live link keeps only its newest lines (SetLimit), so that
// the log holds no more than the records kept beside it.
class HexLog {
public:
    // Empties the log; `limit` lines at most from now on (0: no limit).
    void Clear(std::size_t limit = 0);
    void Append(std::string_view line);
    // The lines held, each ending in LF.
    QString Text() const;
    std::size_t Lines() const { return lengths_.size(); }
    // Bytes held for the lines (the buffer may hold as many again that left).
    std::size_t Bytes() const { return text_.size() - start_; }
    // Changes with every append and clear: tells a view whether to copy again.
    std::uint64_t Version() const { return version_; }

private:
    std::string text_;       // lines from start_ on
    std::size_t start_ = 0;  // where the oldest line held begins
    std::deque<std::uint32_t> lengths_;  // of each line held, LF included
    std::size_t limit_ = 0;
    std::uint64_t version_ = 0;
};

}  // namespace palux
