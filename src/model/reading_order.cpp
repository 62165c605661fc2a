/*
 * Sorts paths for reading: each is made absolute once, an index of positions is stable-sorted by
 * those full texts, and the paths are then picked out by that index.
 */
#include "model/reading_order.h"

#include <algorithm>
#include <numeric>

#include "paths/local_path.h"

namespace palux {

bool ReadsBefore(const QString& a, const QString& b) {
    // Case is ignored first; only a tie such as "A.kss" against "a.kss" falls to exact code-point
    // order, which puts "A" first.
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

std::vector<std::size_t> ReadingOrderIndex(const QStringList& paths) {
    QStringList full;
    full.reserve(paths.size());
    for (const QString& p : paths) full << AbsolutePathText(p);
    std::vector<std::size_t> order(static_cast<std::size_t>(paths.size()));
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&full](std::size_t a, std::size_t b) {
        return ReadsBefore(full[static_cast<qsizetype>(a)], full[static_cast<qsizetype>(b)]);
    });
    return order;
}

QStringList ReadingOrder(const QStringList& paths) {
    QStringList sorted;
    sorted.reserve(paths.size());
    for (const std::size_t k : ReadingOrderIndex(paths)) sorted << paths[static_cast<qsizetype>(k)];
    return sorted;
}

}  // namespace palux
