#pragma once

#include <functional>
#include <memory>

#include <QIODevice>
#include <QString>

#include "live/link_settings.h"

namespace palux {

// The one thing a TCP link and a serial link do differently: open their
// device. Once open, both are read as a QIODevice.
class LinkDevice {
public:
    virtual ~LinkDevice() = default;
    // Starts opening; `opened` or `ended` follows, never from inside Open.
    virtual void Open() = 0;
    virtual QIODevice* Device() = 0;
    // Closes without calling `ended`.
    virtual void Close() = 0;

    std::function<void()> opened;
    // The attempt failed or the open connection ended, with the reason.
    std::function<void(const QString& reason)> ended;
};

std::unique_ptr<LinkDevice> MakeLinkDevice(const LinkSettings& link, int connectTimeoutMs);

}  // namespace palux
