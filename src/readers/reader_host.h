#pragma once

#include <string_view>

namespace palux {

// What the readers need of the window. The window implements it; tests and
// the command-line converter give their own.
class ReaderHost {
public:
    virtual ~ReaderHost() = default;
    virtual void ShowWaitCursor() = 0;
    virtual void ShowNormalCursor() = 0;
    // Lets the window handle pending events (repaint) once.
    virtual void PumpEvents() = 0;
    // Appends one line (without line end) to the hex log.
    virtual void AppendHexLog(std::string_view line) = 0;
    // Shows a message box with the critical icon; text in UTF-8.
    virtual void ShowMessage(std::string_view text) = 0;
    // Scroll bar, counter, record 1 and the chart after a read; also
    // restores the normal cursor.
    virtual void PostLoadRefresh() = 0;
};

// A host that does nothing, for reading without a window.
class NullReaderHost : public ReaderHost {
public:
    void ShowWaitCursor() override {}
    void ShowNormalCursor() override {}
    void PumpEvents() override {}
    void AppendHexLog(std::string_view) override {}
    void ShowMessage(std::string_view) override {}
    void PostLoadRefresh() override {}
};

}  // namespace palux
