#pragma once
// Shared by the command-line tests: running junctiometer-cli and reading its
// JSON and CSV output.

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace clitest {

inline const std::string kExample = std::string(JM_SHARED_DATA_DIR) + "/rtc-france-33C.txt";

inline jmtest::ProcessResult cli(const std::vector<std::string>& args) {
    return jmtest::runProcess(JM_CLI_PATH, args);
}

inline bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The value of a JSON key's first occurrence at or after `from`, up to the
// next "," "}" or "]".
inline std::string jsonValue(const std::string& json, const std::string& key, size_t from = 0) {
    const size_t at = json.find("\"" + key + "\":", from);
    if (at == std::string::npos) return {};
    const size_t start = at + key.size() + 3;
    return json.substr(start, json.find_first_of(",}]", start) - start);
}

inline std::vector<std::string> csvFields(const std::string& row) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t comma = row.find(',', start);
        fields.push_back(row.substr(start, comma == std::string::npos ? comma : comma - start));
        if (comma == std::string::npos) return fields;
        start = comma + 1;
    }
}

}  // namespace clitest
