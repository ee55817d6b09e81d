#pragma once
// A small command-line parser: positional arguments, "--name value" and
// "-o value" options, and flags.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vm::cli {

struct OptionSpec {
    std::string name;      // "--index"
    std::string shortName; // "-o" or empty
    bool takesValue = true;
    bool repeatable = false;
};

class CliArgs {
public:
    // Parses args (without the program and command names). On a usage error
    // returns nullopt and sets `error`.
    [[nodiscard]] static std::optional<CliArgs> Parse(const std::vector<std::string>& args,
        const std::vector<OptionSpec>& specs, std::string& error);

    const std::vector<std::string>& positional() const { return positional_; }
    bool Has(const std::string& name) const { return values_.count(name) > 0 || flags_.count(name) > 0; }
    std::optional<std::string> Value(const std::string& name) const;
    std::vector<std::string> Values(const std::string& name) const;

    // Parses a non-negative integer option (decimal, or hex with 0x).
    [[nodiscard]] static std::optional<uint64_t> ParseUnsigned(const std::string& text);

private:
    std::vector<std::string> positional_;
    std::map<std::string, std::vector<std::string>> values_;
    std::set<std::string> flags_;
};

} // namespace vm::cli
