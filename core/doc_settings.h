#pragma once
// The document's analysis settings that the fit record has no room for: the
// cell's area and the irradiance, the weighting of the fit and bounds on the
// fitted parameters. They live in the administration block's
// reserved bytes (doc_data_t::reserved0), behind a marker, so that every
// document written before they existed (all zeros there) reads as the
// defaults: no area, 1000 W/m2, absolute weighting, no bounds.
//
// Layout in reserved0 (little-endian): 0 marker "JMS1" (4 bytes), 4 reserved
// (int32, zero), 8 area in cm2 (double, 0 = none), 16 irradiance in W/m2 (double),
// 24 weighting (int32: 0 absolute, 1 relative), 28 the parameters with bounds
// (int32, bit p for parameter p), 32 seven lower bounds, 88 seven upper bounds
// (doubles); the rest stays zero.

#include <cstdint>

struct doc_data_t;

enum class FitWeighting : int32_t {
    Absolute = 0,  //!< least squares on the current
    Relative = 1   //!< on the current relative to |I| (floored), for dark curves
};

struct DocSettings {
    double area = 0;           //!< cm2; 0: none given
    double irradiance = 1000;  //!< W/m2
    FitWeighting weighting = FitWeighting::Absolute;
    uint32_t boundsSet = 0;  //!< bit p: parameter p (0..6) has the bounds below
    double lower[7] = {};
    double upper[7] = {};

    bool hasBounds(int p) const { return p >= 0 && p < 7 && (boundsSet >> p & 1u); }
    bool operator==(const DocSettings&) const = default;
};

// The settings a document holds (the defaults when its bytes carry no marker
// or a value out of range: a damaged block never reaches the fit).
DocSettings readDocSettings(const doc_data_t& data);

// Stores the settings; the defaults store nothing (the bytes stay zero), so a
// document whose settings were never changed is written as before.
void writeDocSettings(doc_data_t& data, const DocSettings& settings);
