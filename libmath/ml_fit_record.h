#pragma once
// The fit record: the model, its parameters and the outcome of the last fit of
// one data set. Documents store it byte for byte (976 bytes, little-endian), the
// settings file keeps one as the default fit record, and the fitting session,
// the parameter guess and the command line work on it.
//
// Parameters (8 doubles): 0 ISC (A), 1 RP (ohm), 2 IS1 (A), 3 n1, 4 IS2 (A),
// 5 n2, 6 RS (ohm), 7 spare. Extra data (8 doubles), handed to the model as its
// extra data (libmath/ml_model.h): 0 voltage of the last evaluation, 1 T (K),
// 2 and 3 current range min and max (A), 4 band gap Eg (eV), 5 IS1 at 300 K,
// 6 IS2 at 300 K, 7 spare.

#include <cstddef>
#include <cstdint>
#include <type_traits>

inline constexpr int ML_FIT_RECORD_SIZE = 976;  //!< stored bytes of a fit record
inline constexpr int ML_FIT_PARAMS = 8;         //!< parameter slots
inline constexpr int ML_FIT_TEXT_LEN = 32;      //!< units of the short text fields
inline constexpr int ML_FIT_FORMULA_LEN = 256;  //!< units of the formula field
inline constexpr int32_t ML_FIT_VARIANT_ONE_DIODE_RS = 1;  //!< fit_t::model_variant

struct fit_t {
    int32_t id;                                  //!< id of the fitted (current) column
    int32_t model_id;                            //!< model handed to the fit (81 in a new document)
    char16_t model_name[ML_FIT_TEXT_LEN];        //!< empty in documents
    char16_t second_text[ML_FIT_TEXT_LEN];       //!< empty in documents
    char16_t formula[ML_FIT_FORMULA_LEN];        //!< empty in documents
    char16_t param_count_text[ML_FIT_TEXT_LEN];  //!< empty in documents
    int32_t param_count;                         //!< leading parameters that take part in the fit
    //! How model 83 is fitted: 0 as its parameter count and free flags say
    //! (and zero in every file written before this field had a meaning);
    //! ML_FIT_VARIANT_ONE_DIODE_RS: one diode with series resistance, IS2 held at 0.
    int32_t model_variant;
    double params[ML_FIT_PARAMS];                //!< model parameters (see above)
    double errors[ML_FIT_PARAMS];                //!< standard errors written by the fit
    int32_t free_flags[ML_FIT_PARAMS];           //!< 1 = fitted, 0 = held fixed
    double extra[ML_FIT_PARAMS];                 //!< model extra data (see above)
    int32_t iterations;                          //!< in: iteration limit; out: iterations done
    int32_t reserved1;                           //!< zero
    double damping;                              //!< starting damping; the last fit's final value
    double chi;                                  //!< reduced chi of the last fit
    uint8_t reserved2;                           //!< reserved byte, carried along
    uint8_t reserved3[3];                        //!< zero
    int32_t points;                              //!< number of points of the fitted data
};

static_assert(std::is_standard_layout_v<fit_t> && std::is_trivially_copyable_v<fit_t>);
static_assert(sizeof(fit_t) == ML_FIT_RECORD_SIZE);
static_assert(offsetof(fit_t, model_id) == 4);
static_assert(offsetof(fit_t, model_name) == 8);
static_assert(offsetof(fit_t, second_text) == 72);
static_assert(offsetof(fit_t, formula) == 136);
static_assert(offsetof(fit_t, param_count_text) == 648);
static_assert(offsetof(fit_t, param_count) == 712);
static_assert(offsetof(fit_t, model_variant) == 716);
static_assert(offsetof(fit_t, params) == 720);
static_assert(offsetof(fit_t, errors) == 784);
static_assert(offsetof(fit_t, free_flags) == 848);
static_assert(offsetof(fit_t, extra) == 880);
static_assert(offsetof(fit_t, iterations) == 944);
static_assert(offsetof(fit_t, damping) == 952);
static_assert(offsetof(fit_t, chi) == 960);
static_assert(offsetof(fit_t, reserved2) == 968);
static_assert(offsetof(fit_t, points) == 972);
