/*
 * Builds the Connect to TNC dialog from the last link settings and turns its fields back into a
 * LinkSettings. The constructor fills each control from `last` and lays out a TCP group and a
 * serial group, each under its radio button. EnableFields then leaves only the chosen group
 * editable, and the tcp_ button's toggled signal keeps that in step. Link reads the controls after
 * the dialog is accepted, and ChooseLinkInDialog runs the dialog modally, returning nothing on
 * cancel.
 */
#include "app/connect_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace palux {

namespace {
// The rates offered in the baud box; the box is editable, so a rate not listed can be typed, and
// Link parses whatever text is there.
constexpr int kBaudRates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
}

ConnectDialog::ConnectDialog(const LinkSettings& last, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Connect to TNC"));
    setObjectName(QStringLiteral("ConnectDialog"));
    tcp_ = new QRadioButton(QStringLiteral("TCP (KISS server)"), this);
    host_ = new QLineEdit(last.host, this);
    port_ = new QSpinBox(this);
    // The range keeps the value inside what Link's cast to quint16 can hold; a `last.port` outside
    // it is clamped by the spin box.
    port_->setRange(1, 65535);
    port_->setValue(last.port);
    serial_ = new QRadioButton(QStringLiteral("Serial port"), this);
    device_ = new QLineEdit(last.device, this);
    device_->setPlaceholderText(QStringLiteral("/dev/ttyUSB0"));
    baud_ = new QComboBox(this);
    baud_->setEditable(true);
    for (const int rate : kBaudRates) baud_->addItem(QString::number(rate));
    // On an editable combo box this sets the edit text even when the rate is not in the list, so a
    // last rate such as 4000 still shows.
    baud_->setCurrentText(QString::number(last.baud));
    (last.kind == LinkSettings::Kind::Serial ? serial_ : tcp_)->setChecked(true);
    share_ = new QCheckBox(QStringLiteral("Share frames with SatNOGS"), this);
    share_->setObjectName(QStringLiteral("shareWithSatnogs"));
    share_->setToolTip(QStringLiteral("Submit every PALUX beacon received to the SatNOGS database, with the station "
                                      "of conf.ini (CALLSIGN, STATION_LAT, STATION_LON, NORAD_ID_PALUX1/2)"));
    share_->setChecked(last.shareWithSatnogs);

    auto* tcpForm = new QFormLayout;
    tcpForm->addRow(QStringLiteral("Host:"), host_);
    tcpForm->addRow(QStringLiteral("Port:"), port_);
    auto* serialForm = new QFormLayout;
    serialForm->addRow(QStringLiteral("Device:"), device_);
    serialForm->addRow(QStringLiteral("Baud rate:"), baud_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Connect"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // toggled fires when tcp_ is checked and when it is unchecked, so this one connection also
    // covers picking serial_.
    connect(tcp_, &QRadioButton::toggled, this, &ConnectDialog::EnableFields);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tcp_);
    layout->addLayout(tcpForm);
    layout->addWidget(serial_);
    layout->addLayout(serialForm);
    layout->addWidget(share_);
    layout->addWidget(buttons);
    // The setChecked call above ran before this connection existed, so the enabled state is set
    // once here by hand.
    EnableFields();
}

void ConnectDialog::EnableFields() {
    const bool tcp = tcp_->isChecked();
    host_->setEnabled(tcp);
    port_->setEnabled(tcp);
    device_->setEnabled(!tcp);
    baud_->setEnabled(!tcp);
}

LinkSettings ConnectDialog::Link() const {
    LinkSettings link;
    link.kind = tcp_->isChecked() ? LinkSettings::Kind::Tcp : LinkSettings::Kind::Serial;
    // Host and device are trimmed, so a stray space pasted into either field is not part of the
    // link.
    link.host = host_->text().trimmed();
    link.port = static_cast<quint16>(port_->value());
    link.device = device_->text().trimmed();
    bool ok = false;
    const int baud = baud_->currentText().toInt(&ok);
    // A text that is not a number or is not positive falls back to 9600: "abc", "0" and "-1200"
    // all give 9600, and "19200" gives 19200.
    link.baud = ok && baud > 0 ? baud : 9600;
    link.shareWithSatnogs = share_->isChecked();
    return link;
}

// The dialog lives on the stack; exec blocks until it closes, and Link is read before the dialog
// is destroyed.
std::optional<LinkSettings> ChooseLinkInDialog(QWidget* parent, const LinkSettings& last) {
    ConnectDialog dialog(last, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Link();
}

}  // namespace palux
