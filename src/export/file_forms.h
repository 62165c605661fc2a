#pragma once

#include <QString>

#include "presentation/regional_settings.h"

namespace palux {

// Whether every character of `text` has a Windows-1252 byte.
bool FitsCp1252(const QString& text);

// The regional settings a written file (the CSV and the report alike) uses:
// the user's, or C for numbers and dates together (decimal point, ISO date
// and time) when the user's decimal separator or date-time texts hold a
// character that Windows-1252 cannot hold, so that the whole file is in
// one form and no character turns into "?".
RegionalSettings FileRegionalSettings(const RegionalSettings& settings);

}  // namespace palux
