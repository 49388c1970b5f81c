#pragma once
// The calculator's 26 variable slots, one per letter 'a' to 'z', kept by the
// application for the whole run (the console shows and edits them, the line
// interpreter gives them their meaning). Each slot has a value, a name of at
// most 15 characters (at start its own letter) and a set flag; named variables
// take the slots in order of creation, `named` counting them.

#include <cstdint>

inline constexpr int APP_CALC_VARIABLES = 26;  //!< slots 'a' to 'z'
inline constexpr int APP_CALC_NAME_LEN = 16;   //!< units of a name field (15 characters)

struct calc_variable_t {
    double value;                      //!< 0 at start
    char16_t name[APP_CALC_NAME_LEN];  //!< the slot's letter at start, zero-terminated
    int32_t set;                       //!< 1 once a value was assigned
};

struct calc_variables_t {
    calc_variable_t entries[APP_CALC_VARIABLES];
    int32_t named;  //!< number of named variables, 0..26

    // Every slot back to its letter, value 0, unset; no named variables.
    void reset() {
        for (int i = 0; i < APP_CALC_VARIABLES; ++i) {
            calc_variable_t& v = entries[i];
            v.value = 0;
            for (char16_t& c : v.name) c = u'\0';
            v.name[0] = static_cast<char16_t>(u'a' + i);
            v.set = 0;
        }
        named = 0;
    }
};
