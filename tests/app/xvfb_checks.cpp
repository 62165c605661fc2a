/*
 * Prints each check's result to standard error and keeps one process-wide failure count, which the
 * callers turn into the exit code.
 */
#include "xvfb_checks.h"

#include <cstdio>

namespace palux::test {
namespace {

int failures = 0;

}  // namespace

void Check(bool ok, const QString& what) {
    std::fprintf(stderr, "%s: %s\n", ok ? "PASS" : "FAIL", qPrintable(what));
    if (!ok) ++failures;
}

int CheckFailures() { return failures; }

}  // namespace palux::test
