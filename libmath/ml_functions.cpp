// The built-in functions and constants of the expression language.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "libmath/ml_parse.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kGradToRad = 0.015707963267948967;
constexpr double kRadToDeg = 57.29577951308232;
constexpr double kRadToGrad = 63.66197723675813;

constexpr double kBoltzmann = 1.38065e-23;      // J/K
constexpr double kCharge = 1.602176e-19;        // C
constexpr double kPlanck = 6.626068e-34;        // J s
constexpr double kLight = 299792458.0;          // m/s
constexpr double kPermittivity = 8.854187e-12;  // F/m
constexpr double kAvogadro = 6.022141e+23;      // 1/mol
constexpr double kElectronMass = 9.109382e-31;  // kg

bool isWhole(double v) {
    return std::isfinite(v) && std::floor(v) == v;
}

// A whole number that is a multiple of `period`.
bool isWholeMultiple(double v, double period) {
    return isWhole(v) && std::fmod(v, period) == 0;
}

// --- angles ---

// sin and tan are exactly 0 at whole multiples of a half turn.
bool atHalfTurn(double x, uint8_t unit) {
    switch (unit) {
        case ML_ANGLE_DEGREE:
            return isWholeMultiple(x, 180);
        case ML_ANGLE_GRAD:
            return isWholeMultiple(x, 200);
        default:
            return isWhole(x / kPi);
    }
}

// cos is exactly 0 at odd multiples of a quarter turn.
bool atOddQuarterTurn(double x, uint8_t unit) {
    switch (unit) {
        case ML_ANGLE_DEGREE:
            return isWholeMultiple(x, 90) && !isWholeMultiple(x, 180);
        case ML_ANGLE_GRAD:
            return isWholeMultiple(x, 100) && !isWholeMultiple(x, 200);
        default:
            return isWhole(x / (kPi / 2)) && !isWhole(x / kPi);
    }
}

double toRadian(double x, uint8_t unit) {
    switch (unit) {
        case ML_ANGLE_DEGREE:
            return x * kDegToRad;
        case ML_ANGLE_GRAD:
            return x * kGradToRad;
        default:
            return x;
    }
}

double fromRadian(double r, uint8_t unit) {
    switch (unit) {
        case ML_ANGLE_DEGREE:
            return r * kRadToDeg;
        case ML_ANGLE_GRAD:
            return r * kRadToGrad;
        default:
            return r;
    }
}

// --- Bessel functions of integer order ---
//
// The C library computes jn and yn by recurrences over the order: their time
// grows with |n| (about 16 s for n = 2^31 - 1). Where the value is known to
// underflow (|Jn| < (e|x| / 2|n|)^|n| / sqrt(2 pi |n|) <= (e/4)^|n|) or overflow
// (|Yn| >= (2|n| / e|x|)^|n|) for |x| < |n| / 2 and |n| > 4000, the result is
// given directly; orders beyond a million with larger |x| have no result (NaN).
constexpr double kBesselDirectOrder = 4000;
constexpr double kBesselMaxOrder = 1e6;

double besselOrder(double n) {
    return std::trunc(n);
}

double besselJn(double order, double x) {
    if (std::isnan(order) || std::isnan(x)) return std::numeric_limits<double>::quiet_NaN();
    const double n = besselOrder(order);
    const double an = std::fabs(n);
    if (an > kBesselDirectOrder && std::fabs(x) < an / 2) return 0;
    if (an > kBesselMaxOrder) return std::numeric_limits<double>::quiet_NaN();
    return jn(static_cast<int>(n), x);
}

double besselYn(double order, double x) {
    if (std::isnan(order) || std::isnan(x)) return std::numeric_limits<double>::quiet_NaN();
    const double n = besselOrder(order);
    const double an = std::fabs(n);
    if (x < 0) return std::numeric_limits<double>::quiet_NaN();
    if (an > kBesselDirectOrder && x < an / 2) {
        // Y(-n) = (-1)^n Y(n); Y(n) tends to minus infinity near 0.
        const bool odd = std::fmod(an, 2) != 0;
        const double inf = std::numeric_limits<double>::infinity();
        return (n < 0 && odd) ? inf : -inf;
    }
    if (an > kBesselMaxOrder) return std::numeric_limits<double>::quiet_NaN();
    return yn(static_cast<int>(n), x);
}

// --- error function ---
//
// W. J. Cody, "Rational Chebyshev approximations for the error function",
// Math. Comp. 23 (1969) 631-638, with the coefficients of his CALERF packet:
//   |x| <= 0.46875:     erf(x) = x R1(x^2), R1 of degree (4, 4)
//   0.46875 < |x| <= 4: erfc(x) = exp(-x^2) R2(x), R2 of degree (8, 8)
//   |x| > 4:            erfc(x) = exp(-x^2) / x (1/sqrt(pi) + R3(1/x^2) / x^2), R3 of degree (5, 5)
// exp(-x^2) is computed as exp(-s^2) exp(-(x - s)(x + s)) with s = x rounded down
// to a multiple of 1/16, which keeps the rounding error of x^2 out of the
// exponential.
constexpr double kErfA[5] = {3.16112374387056560e00, 1.13864154151050156e02, 3.77485237685302021e02,
                             3.20937758913846947e03, 1.85777706184603153e-1};
constexpr double kErfB[4] = {2.36012909523441209e01, 2.44024637934444173e02, 1.28261652607737228e03,
                             2.84423683343917062e03};
constexpr double kErfC[9] = {
    5.64188496988670089e-1, 8.88314979438837594e00, 6.61191906371416295e01,
    2.98635138197400131e02, 8.81952221241769090e02, 1.71204761263407058e03,
    2.05107837782607147e03, 1.23033935479799725e03, 2.15311535474403846e-8};
constexpr double kErfD[8] = {1.57449261107098347e01, 1.17693950891312499e02, 5.37181101862009858e02,
                             1.62138957456669019e03, 3.29079923573345963e03, 4.36261909014324716e03,
                             3.43936767414372164e03, 1.23033935480374942e03};
constexpr double kErfP[6] = {3.05326634961232344e-1, 3.60344899949804439e-1,
                             1.25781726111229246e-1, 1.60837851487422766e-2,
                             6.58749161529837803e-4, 1.63153871373020978e-2};
constexpr double kErfQ[5] = {2.56852019228982242e00, 1.87295284992346047e00, 5.27905102951428412e-1,
                             6.05183413124413191e-2, 2.33520497626869185e-3};
constexpr double kInvSqrtPi = 5.6418958354775628695e-1;
constexpr double kErfThreshold = 0.46875;
constexpr double kErfSmall = 1.11e-16;  // below it x^2 is negligible
constexpr double kErfBig = 26.543;      // beyond it erfc(x) underflows

// exp(-y^2) without the rounding error of y^2.
double expMinusSquare(double y) {
    const double s = std::trunc(y * 16) / 16;
    const double del = (y - s) * (y + s);
    return std::exp(-s * s) * std::exp(-del);
}

double codyErf(double x) {
    const double y = std::fabs(x);
    if (y <= kErfThreshold) {
        const double ysq = y > kErfSmall ? y * y : 0;
        double num = kErfA[4] * ysq;
        double den = ysq;
        for (int i = 0; i < 3; ++i) {
            num = (num + kErfA[i]) * ysq;
            den = (den + kErfB[i]) * ysq;
        }
        return x * (num + kErfA[3]) / (den + kErfB[3]);
    }
    double erfc = 0;
    if (y <= 4) {
        double num = kErfC[8] * y;
        double den = y;
        for (int i = 0; i < 7; ++i) {
            num = (num + kErfC[i]) * y;
            den = (den + kErfD[i]) * y;
        }
        erfc = expMinusSquare(y) * (num + kErfC[7]) / (den + kErfD[7]);
    } else if (y < kErfBig) {
        const double ysq = 1 / (y * y);
        double num = kErfP[5] * ysq;
        double den = ysq;
        for (int i = 0; i < 4; ++i) {
            num = (num + kErfP[i]) * ysq;
            den = (den + kErfQ[i]) * ysq;
        }
        const double r = ysq * (num + kErfP[4]) / (den + kErfQ[4]);
        erfc = expMinusSquare(y) * (kInvSqrtPi - r) / y;
    } else if (std::isnan(y)) {
        return y;
    }
    const double e = (0.5 - erfc) + 0.5;  // 1 - erfc
    return x < 0 ? -e : e;
}

// --- Bernoulli function x / (e^x - 1) ---

double bernoulli(double x) {
    if (x == 0) return 1;
    if (std::fabs(x) > 80) return x > 0 ? 0 : -x;
    if (std::fabs(x) > 0.01) return x / (std::exp(x) - 1);
    if (std::isnan(x)) return x;
    // 1 / (1 + x/2! + x^2/3! + ...): each term is the previous one times x / k;
    // terms are added while they exceed the double epsilon.
    double sum = 1;
    double term = x / 2;
    for (int k = 3; std::fabs(term) > 2.220446049250313e-16; ++k) {
        sum += term;
        term = term * x / k;
    }
    return 1 / sum;
}

// --- ln Gamma: Lanczos' approximation with six terms ---

double gammaLn(double x) {
    if (!(x > 0)) return std::isnan(x) ? x : 0;
    static constexpr double c[6] = {76.18009172947146,  -86.50532032941678,   24.01409824083091,
                                    -1.231739572450155, 0.001208650973866179, -5.395239384953e-06};
    double ser = 1.000000000190015;
    for (int j = 0; j < 6; ++j) ser += c[j] / (x + (j + 1));
    const double t = x + 5.5;
    return std::log(2.5066282746310007 * ser / x) - (t - (x + 0.5) * std::log(t));
}

// --- the table's functions ---

double fExp(const double* a, uint8_t) {
    return std::exp(a[0]);
}
double fLn(const double* a, uint8_t) {
    return std::log(a[0]);
}
double fLog(const double* a, uint8_t) {
    return std::log10(a[0]);
}
double fLog2(const double* a, uint8_t) {
    return std::log(a[0]) / std::log(2.0);
}
double fPow(const double* a, uint8_t) {
    return std::pow(a[0], a[1]);
}
double fSin(const double* a, uint8_t u) {
    if (atHalfTurn(a[0], u)) return 0;
    return std::sin(toRadian(a[0], u));
}
double fCos(const double* a, uint8_t u) {
    if (atOddQuarterTurn(a[0], u)) return 0;
    return std::cos(toRadian(a[0], u));
}
double fTan(const double* a, uint8_t u) {
    if (atHalfTurn(a[0], u)) return 0;
    return std::tan(toRadian(a[0], u));
}
double fAsin(const double* a, uint8_t u) {
    return fromRadian(std::asin(a[0]), u);
}
double fAcos(const double* a, uint8_t u) {
    return fromRadian(std::acos(a[0]), u);
}
double fAtan(const double* a, uint8_t u) {
    return fromRadian(std::atan(a[0]), u);
}
double fSinh(const double* a, uint8_t) {
    return std::sinh(a[0]);
}
double fCosh(const double* a, uint8_t) {
    return std::cosh(a[0]);
}
double fTanh(const double* a, uint8_t) {
    return std::tanh(a[0]);
}
double fAbs(const double* a, uint8_t) {
    return std::fabs(a[0]);
}
double fSqrt(const double* a, uint8_t) {
    return std::sqrt(a[0]);
}
double fCeil(const double* a, uint8_t) {
    return std::ceil(a[0]);
}
double fFloor(const double* a, uint8_t) {
    return std::floor(a[0]);
}
double fFmod(const double* a, uint8_t) {
    return std::fmod(a[0], a[1]);
}
double fJ0(const double* a, uint8_t) {
    return j0(a[0]);
}
double fJ1(const double* a, uint8_t) {
    return j1(a[0]);
}
double fJn(const double* a, uint8_t) {
    return besselJn(a[0], a[1]);
}
double fY0(const double* a, uint8_t) {
    return y0(a[0]);
}
double fY1(const double* a, uint8_t) {
    return y1(a[0]);
}
double fYn(const double* a, uint8_t) {
    return besselYn(a[0], a[1]);
}
double fHypot(const double* a, uint8_t) {
    return std::hypot(a[0], a[1]);
}
double fPi(const double*, uint8_t) {
    return kPi;
}
double fMin(const double* a, uint8_t) {
    return a[0] > a[1] ? a[1] : a[0];
}
double fMax(const double* a, uint8_t) {
    return a[0] < a[1] ? a[1] : a[0];
}
// The C library generator's next value scaled by its maximum, so 0..1 inclusive;
// a nonzero argument reseeds the generator with the current time first.
double fRand(const double* a, uint8_t) {
    if (a[0] != 0) std::srand(static_cast<unsigned>(std::time(nullptr)));
    return static_cast<double>(std::rand()) / RAND_MAX;
}
double fTime(const double*, uint8_t) {
    return static_cast<double>(std::time(nullptr));
}
double fSign(const double* a, uint8_t) {
    if (a[0] == 0) return 0;
    return a[0] < 0 ? -1 : 1;
}
double fBoltzmann(const double*, uint8_t) {
    return kBoltzmann;
}
double fCharge(const double*, uint8_t) {
    return kCharge;
}
double fPlanck(const double*, uint8_t) {
    return kPlanck;
}
double fLight(const double*, uint8_t) {
    return kLight;
}
double fPermittivity(const double*, uint8_t) {
    return kPermittivity;
}
double fAvogadro(const double*, uint8_t) {
    return kAvogadro;
}
double fElectronMass(const double*, uint8_t) {
    return kElectronMass;
}
double fErf(const double* a, uint8_t) {
    return codyErf(a[0]);
}
double fBern(const double* a, uint8_t) {
    return bernoulli(a[0]);
}
// Five-point central difference of bern at x with step h.
double fDbern(const double* a, uint8_t) {
    const double x = a[0], h = a[1];
    return (bernoulli(x - 2 * h) - 8 * bernoulli(x - h) + 8 * bernoulli(x + h) -
            bernoulli(x + 2 * h)) /
           (12 * h);
}
// x (x - 1) (x - 2) ... while the factor stays above 1; 1 for x <= 1, 0 beyond 2048.
double fFact(const double* a, uint8_t) {
    const double x = a[0];
    if (x <= 1) return 1;
    if (x > 2048) return 0;
    double product = x;
    for (double f = x - 1; f > 1; f -= 1) product *= f;
    return product;
}
// Unnormalised Gaussian exp(-(x - m)^2 / (2 s^2)); 0 for s <= 0.
double fGauss(const double* a, uint8_t) {
    const double x = a[0], m = a[1], s = a[2];
    if (s <= 0) return 0;
    return std::exp(-(x - m) * (x - m) / (2 * s * s));
}
// Lorentzian w / ((x - m)^2 + w^2) / pi; 0 for w <= 0.
double fLorentz(const double* a, uint8_t) {
    const double x = a[0], m = a[1], w = a[2];
    if (w <= 0) return 0;
    return w / ((x - m) * (x - m) + w * w) / kPi;
}
double fGammaln(const double* a, uint8_t) {
    return gammaLn(a[0]);
}
// B(a, b) = exp(lnG(a) + lnG(b) - lnG(a + b)); a term whose argument is not
// positive counts as 0.
double fBeta(const double* a, uint8_t) {
    return std::exp(gammaLn(a[0]) + gammaLn(a[1]) - gammaLn(a[0] + a[1]));
}

constexpr ml_function_entry kTable[ML_FUNCTION_COUNT + 1] = {
    {u"exp", fExp, 1},         {u"ln", fLn, 1},           {u"log", fLog, 1},
    {u"log2", fLog2, 1},       {u"pow", fPow, 2},         {u"sin", fSin, 1},
    {u"cos", fCos, 1},         {u"tan", fTan, 1},         {u"asin", fAsin, 1},
    {u"acos", fAcos, 1},       {u"atan", fAtan, 1},       {u"sinh", fSinh, 1},
    {u"cosh", fCosh, 1},       {u"tanh", fTanh, 1},       {u"abs", fAbs, 1},
    {u"sqrt", fSqrt, 1},       {u"ceil", fCeil, 1},       {u"floor", fFloor, 1},
    {u"int", fFloor, 1},       {u"fmod", fFmod, 2},       {u"j0", fJ0, 1},
    {u"j1", fJ1, 1},           {u"jn", fJn, 2},           {u"y0", fY0, 1},
    {u"y1", fY1, 1},           {u"yn", fYn, 2},           {u"hypot", fHypot, 2},
    {u"pi", fPi, 0},           {u"min", fMin, 2},         {u"max", fMax, 2},
    {u"rand", fRand, 1},       {u"time", fTime, 0},       {u"sign", fSign, 1},
    {u"_k", fBoltzmann, 0},    {u"_q", fCharge, 0},       {u"_h", fPlanck, 0},
    {u"_c", fLight, 0},        {u"_e", fPermittivity, 0}, {u"_n", fAvogadro, 0},
    {u"_m", fElectronMass, 0}, {u"kB", fBoltzmann, 0},    {u"e0", fPermittivity, 0},
    {u"NA", fAvogadro, 0},     {u"me", fElectronMass, 0}, {u"erf", fErf, 1},
    {u"bern", fBern, 1},       {u"dbern", fDbern, 2},     {u"fact", fFact, 1},
    {u"gauss", fGauss, 3},     {u"lorentz", fLorentz, 3}, {u"gammaln", fGammaln, 1},
    {u"beta", fBeta, 2},       {nullptr, nullptr, 0},
};

}  // namespace

const ml_function_entry* ml_function_table() {
    return kTable;
}

int ml_parse_lookup(std::u16string_view name) {
    for (int i = 0; kTable[i].name != nullptr; ++i)
        if (name == kTable[i].name) return i;
    return -1;
}
