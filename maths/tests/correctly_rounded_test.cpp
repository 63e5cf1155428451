// CorrectlyRoundedAcos and CorrectlyRoundedSin against MPFR (mpfr_acos,
// mpfr_sin at 53 bits, rounded to nearest, subnormals as doubles have them),
// bit for bit, over families of arguments drawn at random, and over
// constructed arguments whose values lie so close to a rounding boundary that
// the fast path must hand them to the precise one.
//
// Each random family tries 250,000 arguments, spread over threads.  For a
// longer run set TESSELLUM_CORRECTLY_ROUNDED_ARGUMENTS to the count per family,
// for example
//   TESSELLUM_CORRECTLY_ROUNDED_ARGUMENTS=20000000 build/native/bin/correctly_rounded_test
#include <mpfr.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "correctly_rounded.h"
#include "correctly_rounded_parts.h"

namespace tessellum {
namespace {

namespace cr = correctly_rounded;

constexpr double kPi = 0x1.921fb54442d18p+1;  // the double nearest pi, below it

// MPFR's exponent range is per thread: each thread that asks the oracle sets
// the range of doubles, so that subnormal results round once, as a double's.
void UseDoubleExponentRange() {
  mpfr_set_emin(-1073);
  mpfr_set_emax(1024);
}

double Oracle(bool sine, double x) {
  mpfr_t v;
  mpfr_init2(v, 53);
  mpfr_set_d(v, x, MPFR_RNDN);
  const int inexact = sine ? mpfr_sin(v, v, MPFR_RNDN) : mpfr_acos(v, v, MPFR_RNDN);
  mpfr_subnormalize(v, inexact, MPFR_RNDN);
  const double result = mpfr_get_d(v, MPFR_RNDN);
  mpfr_clear(v);
  return result;
}

double Product(bool sine, double x) { return sine ? CorrectlyRoundedSin(x) : CorrectlyRoundedAcos(x); }

double Precise(bool sine, double x) {
  double rounded;
  if (sine) {
    cr::PreciseSin(x, rounded);
  } else {
    cr::PreciseAcos(x, rounded);
  }
  return rounded;
}

bool SameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

// The same bits, or both NaN: MPFR's NaN has no sign to speak of.
bool SameResult(double got, double want) { return std::isnan(want) ? std::isnan(got) : SameBits(got, want); }

std::string Hex(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%a", v);
  return text;
}

double Uniform(std::mt19937_64& g, double low, double high) { return std::uniform_real_distribution<double>(low, high)(g); }

// u * 2^-k with u uniform in [1, 2) and k uniform in [0, maxK], of either sign.
double Logarithmic(std::mt19937_64& g, int maxK) {
  const int k = std::uniform_int_distribution<int>(0, maxK)(g);
  const double v = std::ldexp(Uniform(g, 1.0, 2.0), -k);
  return (g() & 1) ? -v : v;
}

// Up to 2^40 ulps from `centre`, the distance logarithmic.
double Around(std::mt19937_64& g, double centre) {
  const int64_t steps = static_cast<int64_t>(std::ldexp(1.0, std::uniform_int_distribution<int>(0, 40)(g)) * Uniform(g, 0.0, 1.0));
  const int64_t signedSteps = (g() & 1) ? -steps : steps;
  return std::bit_cast<double>(std::bit_cast<int64_t>(centre) + signedSteps);
}

struct Family {
  const char* name;
  bool sine;
  double (*draw)(std::mt19937_64&);
};

const Family kFamilies[] = {
    {"acos, uniform on [-1, 1]", false, [](std::mt19937_64& g) { return Uniform(g, -1.0, 1.0); }},
    {"acos, logarithmic near 0", false, [](std::mt19937_64& g) { return Logarithmic(g, 80); }},
    {"acos, near 1", false, [](std::mt19937_64& g) { return 1.0 - std::ldexp(Uniform(g, 0.0, 1.0), -std::uniform_int_distribution<int>(0, 53)(g)); }},
    {"acos, near -1", false, [](std::mt19937_64& g) { return -1.0 + std::ldexp(Uniform(g, 0.0, 1.0), -std::uniform_int_distribution<int>(0, 53)(g)); }},
    {"sin, uniform on [-pi/2, pi]", true, [](std::mt19937_64& g) { return Uniform(g, -kAsinOfOne, kPi); }},
    {"sin, logarithmic near 0 (subnormals too)", true, [](std::mt19937_64& g) { return Logarithmic(g, 1074); }},
    {"sin, near pi/2", true, [](std::mt19937_64& g) { return std::min(Around(g, kAsinOfOne), kPi); }},
    {"sin, near pi", true, [](std::mt19937_64& g) { return std::min(Around(g, kPi), kPi); }},
    {"sin, near -pi/2", true, [](std::mt19937_64& g) { return Around(g, -kAsinOfOne); }},
};

int64_t ArgumentsPerFamily() {
  if (const char* text = std::getenv("TESSELLUM_CORRECTLY_ROUNDED_ARGUMENTS")) return std::max<int64_t>(1, std::atoll(text));
  return 250000;
}

TEST(CorrectlyRounded, EveryResultOfEachFamilyIsMpfrs) {
  const int64_t perFamily = ArgumentsPerFamily();
  const int threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  for (const Family& family : kFamilies) {
    std::atomic<int64_t> wrong{0};
    std::mutex firstLock;
    std::string first;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
      workers.emplace_back([&, t] {
        UseDoubleExponentRange();
        std::mt19937_64 g(0x5EED0000u + 977u * static_cast<unsigned>(&family - kFamilies) + static_cast<unsigned>(t));
        for (int64_t i = t; i < perFamily; i += threads) {
          const double x = family.draw(g);
          const double got = Product(family.sine, x);
          const double want = Oracle(family.sine, x);
          if (!SameResult(got, want) && wrong.fetch_add(1) == 0) {
            const std::lock_guard<std::mutex> hold(firstLock);
            first = "x = " + Hex(x) + ": " + Hex(got) + ", MPFR " + Hex(want);
          }
        }
        mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE);
      });
    }
    for (std::thread& w : workers) w.join();
    EXPECT_EQ(wrong.load(), 0) << family.name << ", first " << first;
  }
}

// Arguments, of either sign, at the edges of each function's cases and
// domain; where MPFR's answer is NaN ours must be one too, and beyond the
// domain of the sine (|x| above the double nearest pi) the answer is NaN.
TEST(CorrectlyRounded, EdgesOfTheDomainsAndCases) {
  UseDoubleExponentRange();
  const double kInfinity = std::numeric_limits<double>::infinity();
  const double edges[] = {0.0,
                          0x1p-1074,
                          0x1p-1022,
                          0x1.fffffffffffffp-56,
                          0x1p-55,
                          0x1.fffffffffffffp-27,
                          0x1p-26,
                          0.5,
                          0x1.0000000000001p-1,
                          0x1.fffffffffffffp-1,
                          1.0,
                          0x1.0000000000001p+0,
                          kAsinOfOne,
                          0x1.921fb54442d19p+0,
                          kPi,
                          0x1.921fb54442d19p+1,
                          4.0,
                          kInfinity,
                          std::numeric_limits<double>::quiet_NaN()};
  for (const bool sine : {false, true}) {
    for (const double magnitude : edges) {
      for (const double x : {magnitude, -magnitude}) {
        const double got = Product(sine, x);
        const double want = sine && !(std::fabs(x) <= kPi) ? std::numeric_limits<double>::quiet_NaN() : Oracle(sine, x);
        EXPECT_TRUE(SameResult(got, want)) << (sine ? "sin " : "acos ") << Hex(x) << ": " << Hex(got) << ", want " << Hex(want);
      }
    }
  }
  EXPECT_TRUE(SameBits(CorrectlyRoundedAcos(0.0), kAsinOfOne));
  EXPECT_EQ(std::bit_cast<uint64_t>(kAsinOfOne), 0x3FF921FB54442D18u);
}

// The floating-point guard runs the formulas with invalid, zero-divide and
// overflow unmasked: no argument, NaNs (signalling ones too) and infinities
// included, may raise them.
TEST(CorrectlyRounded, RaisesNeitherInvalidNorZeroDivideNorOverflow) {
  std::vector<double> arguments = {std::numeric_limits<double>::quiet_NaN(),
                                   std::numeric_limits<double>::signaling_NaN(),
                                   -std::numeric_limits<double>::signaling_NaN(),
                                   std::numeric_limits<double>::infinity(),
                                   -std::numeric_limits<double>::infinity(),
                                   std::numeric_limits<double>::max(),
                                   0x1p-1074, 0.0, -0.0, 1.0, -1.0, 2.0, kPi, -kPi, 1e300};
  std::mt19937_64 g(7);
  for (int i = 0; i < 2000; ++i) arguments.push_back(Uniform(g, -1.0, 1.0));
  for (int i = 0; i < 2000; ++i) arguments.push_back(Uniform(g, -kPi, kPi));
  for (int i = 0; i < 2000; ++i) arguments.push_back(Logarithmic(g, 1074));
  constexpr int kForbidden = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;
  for (const double x : arguments) {
    std::feclearexcept(FE_ALL_EXCEPT);
    volatile double a = CorrectlyRoundedAcos(x);
    volatile double s = CorrectlyRoundedSin(x);
    (void)a;
    (void)s;
    EXPECT_EQ(std::fetestexcept(kForbidden), 0) << Hex(x);
  }
  // The precise paths too, on arguments of their domains.
  for (const double x : {0.3, -0.7, 0x1.fffffffffffffp-1, 0x1p-55}) {
    std::feclearexcept(FE_ALL_EXCEPT);
    volatile double a = Precise(false, x);
    volatile double s = Precise(true, x * 3.0);
    (void)a;
    (void)s;
    EXPECT_EQ(std::fetestexcept(kForbidden), 0) << Hex(x);
  }
}

// The fast approximation's relative error at x, against MPFR at 300 bits.
double ApproximationError(bool sine, double x) {
  mpfr_t exact, approximation;
  mpfr_inits2(300, exact, approximation, static_cast<mpfr_ptr>(nullptr));
  const cr::DoubleDouble a = sine ? cr::SinApproximation(x) : cr::AcosApproximation(x);
  mpfr_set_d(exact, x, MPFR_RNDN);
  if (sine) {
    mpfr_sin(exact, exact, MPFR_RNDN);
  } else {
    mpfr_acos(exact, exact, MPFR_RNDN);
  }
  mpfr_set_d(approximation, a.hi, MPFR_RNDN);
  mpfr_add_d(approximation, approximation, a.lo, MPFR_RNDN);
  mpfr_sub(approximation, approximation, exact, MPFR_RNDN);
  mpfr_div(approximation, approximation, exact, MPFR_RNDN);
  const double error = std::fabs(mpfr_get_d(approximation, MPFR_RNDN));
  mpfr_clears(exact, approximation, static_cast<mpfr_ptr>(nullptr));
  return error;
}

// The error each fast path is proven within, which the rounding test takes
// as given: an understated bound would let a wrong rounding through unseen.
double ProvenError(bool sine) {
  return (sine ? cr::kSinApproximationBound : cr::kAcosApproximationBound) * cr::kProvenShare;
}

TEST(CorrectlyRounded, FastApproximationsKeepTheirBounds) {
  UseDoubleExponentRange();
  std::mt19937_64 g(11);
  for (const bool sine : {false, true}) {
    double worst = 0.0;
    for (int i = 0; i < 100000; ++i) {
      double x = sine ? Uniform(g, 0x1p-26, kPi) : Uniform(g, -1.0, 1.0);
      if (i % 4 == 1) x = sine ? std::min(Around(g, kPi), kPi) : 1.0 - std::ldexp(Uniform(g, 0.0, 1.0), -std::uniform_int_distribution<int>(1, 53)(g));
      if (i % 4 == 2) x = sine ? std::ldexp(Uniform(g, 1.0, 2.0), -std::uniform_int_distribution<int>(0, 25)(g)) : Logarithmic(g, 54);
      if (!sine && (std::fabs(x) < 0x1p-55 || std::fabs(x) >= 1.0)) continue;
      worst = std::max(worst, ApproximationError(sine, x));
    }
    EXPECT_LE(worst, ProvenError(sine)) << (sine ? "sin" : "acos");
  }
}

// The arc-cosine's asin steps k/256 change at the half-way points
// (k + 1/2)/256; at each, and at the doubles on either side of it, the step
// taken must leave h = wh - k/256 exact.  At 2^-9 - 2^-62 (0x3F5FFFFFFFFFFFFF)
// rounding 256 wh + 1/2 ties up to the step k = 1, below half of which wh
// lies, and h loses its last bits: there the error was 2^-62.65, far beyond
// the bound.
TEST(CorrectlyRounded, ArcCosineKeepsItsBoundAtTheHalfWayPointsOfItsSteps) {
  UseDoubleExponentRange();
  double worst = 0.0;
  std::string worstAt;
  for (int k = 0; k < 128; ++k) {
    const double halfWay = (k + 0.5) / 256.0;
    for (const double x : {std::nextafter(halfWay, 0.0), halfWay, std::nextafter(halfWay, 1.0)}) {
      for (const double signedX : {x, -x}) {
        const double error = ApproximationError(false, signedX);
        if (error > worst) {
          worst = error;
          worstAt = Hex(signedX);
        }
      }
    }
  }
  EXPECT_LE(worst, ProvenError(false)) << "at " << worstAt;
  EXPECT_LE(ApproximationError(false, std::bit_cast<double>(uint64_t{0x3F5FFFFFFFFFFFFF})), ProvenError(false));
  EXPECT_LE(ApproximationError(false, std::bit_cast<double>(uint64_t{0xBF5FFFFFFFFFFFFF})), ProvenError(false));
}

// How far f(x) lies from the nearest midpoint between doubles, relative to
// |f(x)|, with MPFR at 300 bits.
double DistanceToMidpoint(bool sine, double x) {
  mpfr_t exact, midpoint;
  mpfr_inits2(300, exact, midpoint, static_cast<mpfr_ptr>(nullptr));
  mpfr_set_d(exact, x, MPFR_RNDN);
  if (sine) {
    mpfr_sin(exact, exact, MPFR_RNDN);
  } else {
    mpfr_acos(exact, exact, MPFR_RNDN);
  }
  const double nearest = mpfr_get_d(exact, MPFR_RNDN);
  const double neighbour = mpfr_cmp_d(exact, nearest) >= 0 ? std::nextafter(nearest, INFINITY) : std::nextafter(nearest, -INFINITY);
  mpfr_set_d(midpoint, nearest, MPFR_RNDN);
  mpfr_add_d(midpoint, midpoint, neighbour, MPFR_RNDN);
  mpfr_div_2ui(midpoint, midpoint, 1, MPFR_RNDN);
  mpfr_sub(midpoint, midpoint, exact, MPFR_RNDN);
  mpfr_div(midpoint, midpoint, exact, MPFR_RNDN);
  const double distance = std::fabs(mpfr_get_d(midpoint, MPFR_RNDN));
  mpfr_clears(exact, midpoint, static_cast<mpfr_ptr>(nullptr));
  return distance;
}

// Arguments whose exact values lie far closer to a rounding boundary than the
// fast path's bound, built from where each function is nearly linear in a
// finely spaced argument:
// - acos x = pi/2 - x + x^3/6 near 0: x near pi/2 - m for the midpoints m on
//   either side of the double nearest pi/2, where x is spaced 2^-107 or
//   2^-105, so that acos x comes within about 2^-105 of m;
// - sin x = x - x^3/6 + ... where x^3/6 is an odd number of half spacings of
//   the doubles near x: x = 2^e (3k 2^(-52 - 2e))^(1/3), the offset from the
//   midpoint moving by about 2^-51 of a spacing per step of x;
// - sin x = 1 - d^2/2 + ... near pi/2, d = pi/2 - x: the offset moves by
//   d 2^-52 / 2^-53 = 2d of a spacing per step, and comes back to a midpoint
//   once in 1/(2d) steps.
// Around each centre a window of doubles is swept; the fast path must refuse
// some of them, so that the precise path runs, and every refused result,
// through the precise path and through the public function, and one decided
// result in 97, must be MPFR's.  Every argument whose fast approximation
// lies closer to a midpoint than the rounding test's bound (the exact value's
// distance from it and the approximation's error, each measured with MPFR
// at 300 bits, adding up to less than the bound) must be refused: those are
// the near-half-way cases that the test exists for, and a test with too
// small a bound would let some through.
struct HardWindow {
  const char* name;
  bool sine;
  double centre;
  int halfWidth;
};

TEST(CorrectlyRounded, ArgumentsNearestToRoundingBoundariesTakeThePrecisePathAndAreRight) {
  UseDoubleExponentRange();
  // pi/2 - (the double nearest pi/2 + offset), from MPFR.
  mpfr_t v;
  mpfr_init2(v, 200);
  const auto halfPiMinus = [&v](double offset) {
    mpfr_const_pi(v, MPFR_RNDN);
    mpfr_div_2ui(v, v, 1, MPFR_RNDN);
    mpfr_sub_d(v, v, kAsinOfOne, MPFR_RNDN);
    mpfr_sub_d(v, v, offset, MPFR_RNDN);
    return mpfr_get_d(v, MPFR_RNDN);
  };
  const HardWindow windows[] = {
      {"acos above the double nearest pi/2", false, halfPiMinus(0x1p-53), 3000},
      {"acos below the double nearest pi/2", false, halfPiMinus(-0x1p-53), 3000},
      {"sin, x^3/6 half a spacing, x near 1.44 2^-26", true, std::cbrt(3.0) * 0x1p-26, 3000},
      {"sin, x^3/6 3/2 spacings, x near 1.31 2^-25", true, std::cbrt(9.0 / 4.0) * 0x1p-25, 3000},
      {"sin, x^3/6 5/2 spacings, x near 1.55 2^-25", true, std::cbrt(15.0 / 4.0) * 0x1p-25, 3000},
      {"sin, x^3/6 7/2 spacings, x near 1.10 2^-24", true, std::cbrt(21.0 / 16.0) * 0x1p-24, 3000},
      {"sin near pi/2, 2^-20 below it", true, kAsinOfOne - 0x1p-20, 600000},
      {"sin near -pi/2, 2^-19 above it", true, -kAsinOfOne + 0x1p-19, 300000},
  };
  mpfr_clear(v);
  for (const HardWindow& window : windows) {
    int refused = 0, wrong = 0;
    std::string first;
    int nearHalfWay = 0, nearHalfWayDecided = 0;
    for (int k = -window.halfWidth; k <= window.halfWidth; ++k) {
      const double x = std::bit_cast<double>(std::bit_cast<int64_t>(window.centre) + k);
      double fast;
      const bool decided = window.sine ? cr::FastSin(x, fast) : cr::FastAcos(x, fast);
      const double bound = window.sine ? cr::kSinApproximationBound : cr::kAcosApproximationBound;
      if (k % 7 == 0 &&
          DistanceToMidpoint(window.sine, x) + ApproximationError(window.sine, x) < bound * (1 - 0x1p-40)) {
        ++nearHalfWay;
        if (decided && nearHalfWayDecided++ == 0 && wrong++ == 0) first = "x = " + Hex(x) + " (near half-way, decided)";
      }
      if (decided) {
        if (k % 97 == 0 && !SameBits(fast, Oracle(window.sine, x)) && wrong++ == 0) first = "x = " + Hex(x) + " (fast)";
        continue;
      }
      ++refused;
      const double want = Oracle(window.sine, x);
      const double precise = Precise(window.sine, x);
      const double got = Product(window.sine, x);
      if ((!SameBits(precise, want) || !SameBits(got, want)) && wrong++ == 0) {
        first = "x = " + Hex(x) + ": " + Hex(precise) + ", MPFR " + Hex(want);
      }
    }
    EXPECT_GT(refused, 0) << window.name << ": no argument reached the precise path";
    EXPECT_GT(nearHalfWay, 0) << window.name << ": no argument near a midpoint";
    EXPECT_EQ(nearHalfWayDecided, 0) << window.name << ": near-half-way arguments the fast path decided";
    EXPECT_EQ(wrong, 0) << window.name << ", first " << first;
  }
}

// The precise paths on ordinary arguments too, where the fast path would have
// answered: they must be right wherever they are called.
TEST(CorrectlyRounded, PrecisePathsAgreeWithMpfrOnOrdinaryArguments) {
  UseDoubleExponentRange();
  std::mt19937_64 g(13);
  for (int i = 0; i < 3000; ++i) {
    double x = Uniform(g, -1.0, 1.0);
    if (i % 3 == 1) x = (g() & 1 ? 1.0 : -1.0) * (1.0 - std::ldexp(Uniform(g, 0.0, 1.0), -std::uniform_int_distribution<int>(1, 53)(g)));
    if (std::fabs(x) >= 0x1p-55 && std::fabs(x) < 1.0) {
      EXPECT_TRUE(SameBits(Precise(false, x), Oracle(false, x))) << "acos " << Hex(x);
    }
    const double y = i % 3 == 2 ? std::min(Around(g, kPi), kPi) : Uniform(g, 0x1p-26, kPi);
    EXPECT_TRUE(SameBits(Precise(true, y), Oracle(true, y))) << "sin " << Hex(y);
    EXPECT_TRUE(SameBits(Precise(true, -y), Oracle(true, -y))) << "sin " << Hex(-y);
  }
}

// MPFR's caches of constants, freed so that the leak checker sees none.
class FreeMpfrCaches : public ::testing::Environment {
 public:
  void TearDown() override { mpfr_free_cache(); }
};
const auto* const kFreeMpfrCaches = ::testing::AddGlobalTestEnvironment(new FreeMpfrCaches);

}  // namespace
}  // namespace tessellum
