/*
 * Implements the command-line parser, the number parsing and formatting helpers, a streaming JSON
 * writer and the command table. Args walks argv once, sorting each argument into the positional
 * list or an options multimap; its accessors then read that multimap, and value() takes the last
 * occurrence. Json keeps a stack of "nothing written yet" flags, one per open container, plus an
 * after-key flag, so separate() knows when a comma is due. Commands reach the table through static
 * CliRegistration objects, and the table is a function-local static built on first use, so
 * registrations from other files never see it unbuilt.
 */
#include "cli/cli.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <sstream>

namespace cli {

namespace {

// True for a negative number such as "-3" or "-.5", which must stay a value rather than be read as
// an option; a lone "-" is too short and is handled by the caller.
bool looksLikeNumber(const std::string& a) {
    return a.size() >= 2 && a[0] == '-' &&
           (std::isdigit(static_cast<unsigned char>(a[1])) || a[1] == '.');
}

// A plain linear search, since the option lists are short.
bool contains(const std::vector<std::string>& list, const std::string& s) {
    for (const auto& e : list)
        if (e == s) return true;
    return false;
}

}  // namespace

Args::Args(const std::vector<std::string>& argv, const std::vector<std::string>& valueOptions,
           const std::vector<std::string>& flags) {
    bool optionsEnded = false;
    for (size_t i = 0; i < argv.size(); ++i) {
        const std::string& a = argv[i];
        // Positional arguments are anything after "--", the empty string, text not starting with
        // '-', a lone "-" and a negative number.
        if (optionsEnded || a.empty() || a[0] != '-' || a == "-" || looksLikeNumber(a)) {
            m_positional.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = a;
        std::optional<std::string> inlineValue;
        // "name=value" is split only for options starting with "--": "--size=800x600" gives name
        // "--size" and value "800x600", while "-o=x" stays whole and then fails as an unknown
        // option.
        if (auto eq = a.find('='); eq != std::string::npos && a.rfind("--", 0) == 0) {
            name = a.substr(0, eq);
            inlineValue = a.substr(eq + 1);
        }
        // "-h" is stored as "--help" so that help() finds it; flags are stored with an empty
        // value.
        if (name == "--help" || name == "-h" || name == "--json" || contains(flags, name)) {
            if (inlineValue) throw UsageError{"option " + name + " takes no value"};
            m_options.emplace(name == "-h" ? "--help" : name, "");
        } else if (contains(valueOptions, name)) {
            if (inlineValue) {
                m_options.emplace(name, *inlineValue);
            } else {
                // The next argument is taken as the value whatever it looks like, so "-o --json"
                // gives "-o" the value "--json".
                if (i + 1 >= argv.size()) throw UsageError{"option " + name + " needs a value"};
                m_options.emplace(name, argv[++i]);
            }
        } else {
            throw UsageError{"unknown option " + name};
        }
    }
}

bool Args::has(const std::string& name) const {
    return m_options.count(name) > 0;
}

// For an option given several times the last value wins: the multimap keeps equal keys in
// insertion order, so "--jobs 2 --jobs 4" yields "4".
std::optional<std::string> Args::value(const std::string& name) const {
    auto range = m_options.equal_range(name);
    if (range.first == range.second) return std::nullopt;
    auto last = range.second;
    --last;
    return last->second;
}

std::vector<std::string> Args::values(const std::string& name) const {
    std::vector<std::string> out;
    auto range = m_options.equal_range(name);
    for (auto it = range.first; it != range.second; ++it) out.push_back(it->second);
    return out;
}

std::optional<double> Args::number(const std::string& name) const {
    auto v = value(name);
    if (!v) return std::nullopt;
    auto d = parseNumber(*v);
    if (!d) throw UsageError{"option " + name + ": not a number: " + *v};
    return d;
}

// strtol in base 10, rejecting empty text, trailing characters ("12abc") and out-of-range values;
// leading whitespace is skipped by strtol itself.
std::optional<long> Args::integer(const std::string& name) const {
    auto v = value(name);
    if (!v) return std::nullopt;
    const char* s = v->c_str();
    char* end = nullptr;
    errno = 0;
    long n = std::strtol(s, &end, 10);
    if (v->empty() || *end != '\0' || errno == ERANGE)
        throw UsageError{"option " + name + ": not an integer: " + *v};
    return n;
}

// The classic locale keeps '.' as the decimal point whatever the process locale is. Surrounding
// whitespace is accepted, and any other trailing text or a non-finite result gives nullopt.
std::optional<double> parseNumber(std::string_view text) {
    std::string s(text);
    if (s.empty()) return std::nullopt;
    std::istringstream in(s);
    in.imbue(std::locale::classic());
    double d = 0;
    in >> d;
    if (in.fail()) return std::nullopt;
    in >> std::ws;
    if (!in.eof()) return std::nullopt;
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

// Splits on commas and parses each piece; an empty piece, as in "1,,2" or a trailing comma, fails
// as "not a number". "1,2.5" gives {1, 2.5}.
std::vector<double> parseNumberList(std::string_view text, const std::string& what) {
    std::vector<double> out;
    size_t start = 0;
    while (true) {
        size_t comma = text.find(',', start);
        std::string_view item =
            text.substr(start, comma == std::string_view::npos ? text.npos : comma - start);
        auto d = parseNumber(item);
        if (!d) throw UsageError{what + ": not a number: \"" + std::string(item) + "\""};
        out.push_back(*d);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return out;
}

// With the default float format, precision 17 behaves like %.17g: 0.1 prints as
// "0.10000000000000001", which reads back as the same double.
std::string formatG17(double v) {
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s.precision(17);
    s << v;
    return s.str();
}

std::string jsonQuote(std::string_view s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
    return out;
}

// The value that follows a key gets no comma because the colon is already written. Every other
// item gets a comma unless it is the first in its container, and at top level, with no container
// open, none is written. For {"a":1,"b":2}, key a is first, 1 follows a key, and key b gets the
// comma.
void Json::separate() {
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_first.empty()) {
        if (!m_first.back()) m_out << ',';
        m_first.back() = false;
    }
}

Json& Json::beginObject() {
    separate();
    m_out << '{';
    m_first.push_back(true);
    return *this;
}
// Writes no separator and pops the container's flag, so each end call must pair with an earlier
// begin call.
Json& Json::endObject() {
    m_out << '}';
    m_first.pop_back();
    return *this;
}
Json& Json::beginArray() {
    separate();
    m_out << '[';
    m_first.push_back(true);
    return *this;
}
Json& Json::endArray() {
    m_out << ']';
    m_first.pop_back();
    return *this;
}
Json& Json::key(std::string_view k) {
    separate();
    m_out << jsonQuote(k) << ':';
    m_afterKey = true;
    return *this;
}
// NaN and the infinities are written as null, because JSON has no literal for them.
Json& Json::value(double v) {
    separate();
    if (std::isfinite(v))
        m_out << formatG17(v);
    else
        m_out << "null";
    return *this;
}
Json& Json::value(int v) {
    separate();
    m_out << v;
    return *this;
}
Json& Json::value(long v) {
    separate();
    m_out << v;
    return *this;
}
Json& Json::value(bool v) {
    separate();
    m_out << (v ? "true" : "false");
    return *this;
}
Json& Json::value(std::string_view s) {
    separate();
    m_out << jsonQuote(s);
    return *this;
}
Json& Json::null() {
    separate();
    m_out << "null";
    return *this;
}
// Goes through value(double), so non-finite elements also come out as null.
Json& Json::array(const std::vector<double>& v) {
    beginArray();
    for (double d : v) value(d);
    return endArray();
}
// Still calls separate(), so raw text takes its comma like any other value.
Json& Json::raw(std::string_view json) {
    separate();
    m_out << json;
    return *this;
}

// A function-local static, built on first call, so CliRegistration objects in other files can fill
// it during static initialization.
std::map<std::string, Command>& commandTable() {
    static std::map<std::string, Command> table;
    return table;
}

// emplace ignores a second command with a name already in the table, so the first registration of
// a name is kept.
CliRegistration::CliRegistration(Command command) {
    std::string name = command.name;
    commandTable().emplace(std::move(name), std::move(command));
}

}  // namespace cli
