#pragma once

#include <QString>

namespace palux::test {

// The checks of a program run on a virtual X screen: each prints PASS or
// FAIL with `what`, and the failures are counted for the exit code.
void Check(bool ok, const QString& what);
int CheckFailures();

}  // namespace palux::test
