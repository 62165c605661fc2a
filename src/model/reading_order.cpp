#include "model/reading_order.h"

#include <algorithm>

namespace palux {

bool ReadsBefore(const QString& a, const QString& b) {
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

QStringList ReadingOrder(QStringList paths) {
    std::stable_sort(paths.begin(), paths.end(), ReadsBefore);
    return paths;
}

}  // namespace palux
