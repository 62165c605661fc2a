#pragma once

#include <functional>
#include <optional>

#include <QDialog>
#include <QString>

#include "live/link_settings.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace palux {

// File > Connect to TNC...: a TCP host and port (Dire Wolf on 8001,
// gr-satellites on 8100) or a serial device and its baud rate, and whether
// the beacons received are shared with SatNOGS.
class ConnectDialog : public QDialog {
    Q_OBJECT
public:
    explicit ConnectDialog(const LinkSettings& last, QWidget* parent = nullptr);
    // The link as the dialog's fields give it now.
    LinkSettings Link() const;

    QRadioButton* TcpChoice() const { return tcp_; }
    QRadioButton* SerialChoice() const { return serial_; }
    QLineEdit* Host() const { return host_; }
    QSpinBox* Port() const { return port_; }
    QLineEdit* Device() const { return device_; }
    QComboBox* Baud() const { return baud_; }
    QCheckBox* Share() const { return share_; }

private:
    void EnableFields();

    QRadioButton* tcp_ = nullptr;
    QRadioButton* serial_ = nullptr;
    QLineEdit* host_ = nullptr;
    QSpinBox* port_ = nullptr;
    QLineEdit* device_ = nullptr;
    QComboBox* baud_ = nullptr;
    QCheckBox* share_ = nullptr;
};

// Asks for the link to connect to, starting from the last one; nothing
// when the user cancels. Replaceable in tests.
using LinkChooser = std::function<std::optional<LinkSettings>(QWidget* parent, const LinkSettings& last)>;
std::optional<LinkSettings> ChooseLinkInDialog(QWidget* parent, const LinkSettings& last);

}  // namespace palux
