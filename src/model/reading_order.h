#pragma once

#include <QString>
#include <QStringList>

namespace palux {

// The order in which a selection of logs is read, by the window and by
// palux-decode alike: by path without regard to case; paths equal but for
// case by their code points; equal paths keep their order.
bool ReadsBefore(const QString& a, const QString& b);

// The paths sorted in reading order.
QStringList ReadingOrder(QStringList paths);

}  // namespace palux
