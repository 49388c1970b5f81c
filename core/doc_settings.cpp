/*
 * Packs the document's analysis settings into the first 144 of the 512 reserved bytes and unpacks
 * them. Writing zeroes that range, then stores the marker and values only when the settings differ
 * from the defaults. Reading returns the defaults as a whole unless the marker is present and
 * every value passes its check, so a partly valid block is never mixed with defaults.
 */
#include "core/doc_settings.h"

#include <cmath>
#include <cstring>

#include "core/doc_data.h"

namespace {

constexpr char kMarker[4] = {'J', 'M', 'S', '1'};
constexpr int kReserved = 4, kArea = 8, kIrradiance = 16, kWeighting = 24, kBoundsSet = 28,
              kLower = 32, kUpper = 88, kEnd = 144;
static_assert(kEnd <= int(sizeof(doc_data_t::reserved0)));

template <class T>
T get(const uint8_t* bytes, int at) {
    T value;
    std::memcpy(&value, bytes + at, sizeof value);  // the platform is little-endian
    return value;
}

template <class T>
void put(uint8_t* bytes, int at, T value) {
    std::memcpy(bytes + at, &value, sizeof value);
}

bool isNumber(double v) {
    return std::isfinite(v);
}

}  // namespace

DocSettings readDocSettings(const doc_data_t& data) {
    DocSettings s;
    const uint8_t* b = data.reserved0;
    if (std::memcmp(b, kMarker, sizeof kMarker) != 0) return s;
    DocSettings read;
    read.area = get<double>(b, kArea);
    read.irradiance = get<double>(b, kIrradiance);
    const int32_t weighting = get<int32_t>(b, kWeighting);
    // Only bits 0 to 6 are kept, one bit for each parameter.
    read.boundsSet = get<uint32_t>(b, kBoundsSet) & 0x7Fu;
    for (int p = 0; p < 7; ++p) {
        read.lower[p] = get<double>(b, kLower + 8 * p);
        read.upper[p] = get<double>(b, kUpper + 8 * p);
        // Bounds are checked only for flagged parameters; an unflagged pair is kept as read.
        if (read.hasBounds(p) &&
            !(isNumber(read.lower[p]) && isNumber(read.upper[p]) && read.lower[p] <= read.upper[p]))
            return s;
    }
    // !(area >= 0) also refuses NaN; an area of 0 means none, while irradiance must be above 0.
    if (get<int32_t>(b, kReserved) != 0 || !(read.area >= 0) ||
        !isNumber(read.area) || !(read.irradiance > 0) || !isNumber(read.irradiance) ||
        (weighting != 0 && weighting != 1))
        return s;
    read.weighting = FitWeighting(weighting);
    return read;
}

void writeDocSettings(doc_data_t& data, const DocSettings& settings) {
    uint8_t* b = data.reserved0;
    std::memset(b, 0, kEnd);
    // The defaults leave the bytes zero, so readDocSettings finds no marker and returns the
    // defaults.
    if (settings == DocSettings{}) return;
    std::memcpy(b, kMarker, sizeof kMarker);
    put<double>(b, kArea, settings.area);
    put<double>(b, kIrradiance, settings.irradiance);
    put<int32_t>(b, kWeighting, int32_t(settings.weighting));
    put<uint32_t>(b, kBoundsSet, settings.boundsSet & 0x7Fu);
    for (int p = 0; p < 7; ++p) {
        put<double>(b, kLower + 8 * p, settings.lower[p]);
        put<double>(b, kUpper + 8 * p, settings.upper[p]);
    }
}
