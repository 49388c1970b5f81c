#pragma once
// The command-line front end's common parts: the command table, argument
// parsing by the common rules, and a JSON writer.
//
// Each command lives in its own cmd_*.cpp and registers itself with a static
// CliRegistration, so adding a command touches no other file.

#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

inline constexpr int kExitOk = 0;      //!< success
inline constexpr int kExitFailed = 1;  //!< the job failed (bad input, refused file, failed fit)
inline constexpr int kExitUsage = 2;   //!< usage error

// Thrown by the parsing helpers for a usage error; main prints it and exits 2.
struct UsageError {
    std::string message;
};

// The parsed command line of one command: options with their values, flags and
// the remaining positional arguments, in order.
class Args {
public:
    // `valueOptions` take a value (the next argument, or "--opt=value"); `flags`
    // take none. "--help" and "--json" are always known flags. A "-" followed by
    // a digit or "." is a value, not an option; "--" ends the options.
    // Options other than these are usage errors. Options given more than once
    // keep every value (values()).
    Args(const std::vector<std::string>& argv, const std::vector<std::string>& valueOptions,
         const std::vector<std::string>& flags);

    bool has(const std::string& name) const;
    std::optional<std::string> value(const std::string& name) const;
    std::vector<std::string> values(const std::string& name) const;
    const std::vector<std::string>& positional() const { return m_positional; }
    bool json() const { return has("--json"); }
    bool help() const { return has("--help"); }

    // A number option: nullopt when absent; UsageError when not a number.
    std::optional<double> number(const std::string& name) const;
    std::optional<long> integer(const std::string& name) const;

private:
    std::multimap<std::string, std::string> m_options;
    std::vector<std::string> m_positional;
};

// Reads a finite number written with a decimal point; nullopt when the whole
// text is not one.
std::optional<double> parseNumber(std::string_view text);
// A comma-separated list of numbers; UsageError naming `what` when one is bad.
std::vector<double> parseNumberList(std::string_view text, const std::string& what);

// A minimal JSON writer: objects, arrays, strings, numbers (17 significant
// digits; NaN and infinities become null), booleans.
class Json {
public:
    explicit Json(std::ostream& out) : m_out(out) {}
    Json& beginObject();
    Json& endObject();
    Json& beginArray();
    Json& endArray();
    Json& key(std::string_view k);
    Json& value(double v);
    Json& value(int v);
    Json& value(long v);
    Json& value(bool v);
    Json& value(std::string_view s);
    Json& value(const char* s) { return value(std::string_view(s)); }
    Json& null();
    Json& array(const std::vector<double>& v);
    // Writes text that is already valid JSON.
    Json& raw(std::string_view json);

private:
    void separate();
    std::ostream& m_out;
    std::vector<bool> m_first;  // one entry per open container
    bool m_afterKey = false;
};

// JSON string literal of UTF-8 text, with quotes.
std::string jsonQuote(std::string_view s);
// A number as text with 17 significant digits ("%.17g"), locale-independent.
std::string formatG17(double v);

// A command: its name, one-line summary, help text and entry point.
struct Command {
    std::string name;
    std::string summary;
    std::string usage;  // full --help text
    std::function<int(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)>
        run;
};

std::map<std::string, Command>& commandTable();

struct CliRegistration {
    explicit CliRegistration(Command command);
};

}  // namespace cli
