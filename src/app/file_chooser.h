#pragma once

#include <optional>

#include <QStringList>

class QWidget;

namespace palux {

// Asks the user for log files to read. Replaceable in tests.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    // The chosen full paths, or nothing when the user cancelled.
    virtual std::optional<QStringList> ChooseLogs(QWidget* parent) = 0;
};

// The open-file dialog with multiple selection.
class DialogFileChooser : public FileChooser {
public:
    std::optional<QStringList> ChooseLogs(QWidget* parent) override;
};

// "*" rather than "*.*": on Linux the dialog takes "*.*" literally and
// would hide files without an extension.
// The SatNOGS network's files are recognised by their contents; the filter
// lists their usual names.
inline constexpr char kLogFileFilter[] =
    "Log Files (*.kss);;SatNOGS Files (*.txt *.json);;Text Files (*.txt);;All Files (*)";

}  // namespace palux
