#pragma once

#include <string_view>

#include "decoding/error.h"

namespace palux {

// What the readers report while they read. The model turns these reports
// into its signals; tests and the command-line converter give their own.
// Nothing here is about a window: the cursor and repainting belong to
// whoever shows the read.
class ReaderHost {
public:
    virtual ~ReaderHost() = default;
    // Appends one line (without line end) to the hex log.
    virtual void AppendHexLog(std::string_view line) = 0;
    // The read ended in `error`; the records appended before it stay.
    virtual void ReadFailed(const Error& error) = 0;
    // The read ended without error: its records are complete.
    virtual void PostLoadRefresh() = 0;
};

// A host that does nothing, for reading without a window.
class NullReaderHost : public ReaderHost {
public:
    void AppendHexLog(std::string_view) override {}
    void ReadFailed(const Error&) override {}
    void PostLoadRefresh() override {}
};

}  // namespace palux
