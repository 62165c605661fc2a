/*
 * Picks each category's locale from environment variables: the first non-empty value of LC_ALL,
 * the category variable and LANG, with C as the fallback. The lookup is a parameter, so any
 * variable source can be supplied.
 */
#include "presentation/regional_settings.h"

#include <QString>

namespace palux {
namespace {

QLocale CategoryLocale(const std::function<QByteArray(const char*)>& variable, const char* category) {
    for (const char* name : {"LC_ALL", category, "LANG"}) {
        const QByteArray value = variable(name);
        if (!value.isEmpty()) return QLocale(QString::fromLatin1(value));
    }
    return QLocale::c();
}

}  // namespace

RegionalSettings RegionalSettingsFrom(const std::function<QByteArray(const char*)>& variable) {
    return {CategoryLocale(variable, "LC_NUMERIC"), CategoryLocale(variable, "LC_TIME")};
}

RegionalSettings SystemRegionalSettings() {
    return RegionalSettingsFrom([](const char* name) { return qgetenv(name); });
}

}  // namespace palux
