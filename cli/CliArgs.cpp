/*
 * Sorts the words of a command line into positional arguments, flags and option values, guided by
 * the caller's OptionSpec list. Results are filed under an option's long name, whichever spelling
 * was typed, so lookups through Has, Value and Values must use that name.
 */
#include "cli/CliArgs.h"

#include <charconv>

namespace vm::cli {

std::optional<CliArgs> CliArgs::Parse(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs,
    std::string& error)
{
    CliArgs out;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone "-" counts as positional, and after "--" all words do, even those that start with
        // a dash.
        if (a.size() < 2 || a[0] != '-' || a == "--") {
            if (a == "--") {
                out.positional_.insert(out.positional_.end(), args.begin() + long(i) + 1, args.end());
                break;
            }
            out.positional_.push_back(a);
            continue;
        }
        std::string name = a;
        std::optional<std::string> inlineValue;
        // Only "--" words are split, at the first "=": "--name=a=b" gives the value "a=b", whereas
        // "-o=x" is looked up whole.
        if (auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = a.substr(0, eq);
            inlineValue = a.substr(eq + 1);
        }
        const OptionSpec* option = nullptr;
        // The search doesn't stop at a hit, so if two specs share a name the later one wins.
        for (const OptionSpec& s : specs)
            if (s.name == name || (!s.shortName.empty() && s.shortName == name))
                option = &s;
        if (!option) {
            error = "unknown option " + name;
            return std::nullopt;
        }
        if (!option->takesValue) {
            if (inlineValue) {
                error = option->name + " takes no value";
                return std::nullopt;
            }
            out.flags_.insert(option->name);
            continue;
        }
        std::string value;
        if (inlineValue) {
            value = *inlineValue;
        } else if (i + 1 < args.size()) {
            // The next word is taken whatever it looks like, so "-o -" works, and "--sort --desc"
            // makes "--desc" the value. Advancing i keeps the loop from reading it again.
            value = args[++i];
        } else {
            error = option->name + " needs a value";
            return std::nullopt;
        }
        // A list that already holds something means the option was given before.
        auto& list = out.values_[option->name];
        if (!list.empty() && !option->repeatable) {
            error = option->name + " given twice";
            return std::nullopt;
        }
        list.push_back(value);
    }
    return out;
}

std::optional<std::string> CliArgs::Value(const std::string& name) const
{
    auto it = values_.find(name);
    if (it == values_.end() || it->second.empty())
        return std::nullopt;
    return it->second.back();
}

std::vector<std::string> CliArgs::Values(const std::string& name) const
{
    auto it = values_.find(name);
    return it == values_.end() ? std::vector<std::string> {} : it->second;
}

// Text must be digits throughout: signs, blanks and values beyond 64 bits give nullopt. from_chars
// doesn't accept a "0x" prefix, so it is cut off first; "0x1F" yields 31.
std::optional<uint64_t> CliArgs::ParseUnsigned(const std::string& text)
{
    int base = 10;
    std::string_view digits = text;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    }
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

} // namespace vm::cli
