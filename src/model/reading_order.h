#pragma once

#include <cstddef>
#include <vector>

#include <QString>
#include <QStringList>

namespace palux {

// The order in which a selection of logs is read, by the window and by
// palux-decode alike: by full path (absolute, without "." and ".." parts,
// a relative one taken from the working folder) without regard to case;
// paths equal but for case by their code points; equal paths keep their
// order.
bool ReadsBefore(const QString& a, const QString& b);

// The positions of `paths` in reading order.
std::vector<std::size_t> ReadingOrderIndex(const QStringList& paths);

// The paths sorted in reading order.
QStringList ReadingOrder(const QStringList& paths);

}  // namespace palux
