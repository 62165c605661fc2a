#include "common/tool_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace palux {
namespace {

const OptionSpec* FindOption(std::span<const OptionSpec> table, std::string_view name) {
    const auto it = std::find_if(table.begin(), table.end(), [&](const OptionSpec& o) { return o.name == name; });
    return it == table.end() ? nullptr : &*it;
}

bool LooksLikeOption(std::string_view arg) { return arg.size() > 1 && arg[0] == '-'; }

}  // namespace

std::optional<std::string> ParsedArgs::Value(std::string_view name) const {
    const auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

ParsedArgs ParseArgs(std::span<const std::string> args, std::span<const OptionSpec> table) {
    ParsedArgs out;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || !LooksLikeOption(arg)) {
            out.positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string_view name = arg;
        std::optional<std::string> inlineValue;
        if (const auto eq = name.find('='); name.starts_with("--") && eq != std::string_view::npos) {
            inlineValue = std::string(name.substr(eq + 1));
            name = name.substr(0, eq);
        }
        const OptionSpec* option = FindOption(table, name);
        if (option == nullptr) {
            out.error = "unknown option " + std::string(name);
            return out;
        }
        if (!option->TakesValue()) {
            if (inlineValue) {
                out.error = "option " + std::string(name) + " takes no value";
                return out;
            }
            out.values[std::string(name)] = "";
            continue;
        }
        if (inlineValue) {
            out.values[std::string(name)] = *inlineValue;
        } else if (i + 1 < args.size()) {
            out.values[std::string(name)] = args[++i];
        } else {
            out.error = "option " + std::string(name) + " needs a value (" + std::string(option->valueName) + ")";
            return out;
        }
    }
    return out;
}

std::vector<std::string> ArgsOf(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return args;
}

std::string OptionHelp(std::span<const OptionSpec> table) {
    std::size_t width = 0;
    for (const OptionSpec& o : table) width = std::max(width, o.name.size() + 1 + o.valueName.size());
    std::string text;
    for (const OptionSpec& o : table) {
        std::string left = "  " + std::string(o.name);
        if (o.TakesValue()) left += " " + std::string(o.valueName);
        left.resize(width + 4, ' ');
        text += left + std::string(o.help) + "\n";
    }
    return text;
}

std::optional<std::int64_t> ParseInteger(std::string_view text, std::int64_t lo, std::int64_t hi) {
    std::int64_t v = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, v);
    if (text.empty() || ec != std::errc() || ptr != end || v < lo || v > hi) return std::nullopt;
    return v;
}

std::optional<std::uint64_t> ParseUnsigned(std::string_view text) {
    std::uint64_t v = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, v);
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return v;
}

std::optional<double> ParseFraction(std::string_view text) {
    double v = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, v);
    if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(v) || v < 0.0 || v > 1.0) return std::nullopt;
    return v;
}

}  // namespace palux
