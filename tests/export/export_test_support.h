/*
 * Helpers for the export tests that return text markers instead of failing, so a broken file shows
 * up as an inequality in the calling assertion.
 */
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include <QFile>

namespace palux::test {

// Lines of a CR LF text; fails the test on a bare CR or LF.
inline std::vector<std::string> CrLfLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) {
            // The marker makes a last line without CR LF unequal to any expected line; empty input
            // gives no lines.
            lines.push_back(bytes.substr(start) + "<no CR LF>");
            break;
        }
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

inline long CountOf(const std::string& text, char c) {
    return static_cast<long>(std::count(text.begin(), text.end(), c));
}

inline std::string FileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "<unreadable>";
    return file.readAll().toStdString();
}

}  // namespace palux::test
