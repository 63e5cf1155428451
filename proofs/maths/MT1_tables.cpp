// Lemma MT1: every row of the tables is the nearest split of its value.  The
// sine table's t = j pi/512, sin t and cos t, the asin table's asin c and
// a1 = 1/sqrt(1 - c^2) (c = k/256), each as hi = the double nearest the
// value and lo = the double nearest value - hi; the asin table's a2 .. a9,
// the Taylor coefficients of asin at c, each the nearest double; pi in three
// parts, each the nearest double to what the ones before leave.  Computed
// with MPFR at 400 bits, whose every operation rounds correctly: each value
// is within 2^-390 of itself, and only a value that close to a midpoint of
// doubles could be split otherwise.  The coefficients come from the
// recurrence of g = asin' = (1 - x^2)^(-1/2), which satisfies
// (1 - x^2) g' = x g: with g(c + h) = sum b_n h^n,
//   b_{n+1} = ((2n + 1) c b_n + n b_{n-1}) / ((1 - c^2) (n + 1)),
// and a_{n+1} = b_n / (n + 1).  Lemmas MS3, MA2 and MA3 take the tables' errors
// from this: half an ulp of each low part.  The precise paths' pi and
// Taylor ratios are each rounded down to a multiple of 2^-256 (Lemma MP1).
#include <gmp.h>
#include <mpfr.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <iterator>

#include "tables.h"

namespace {

namespace cr = tessellum::correctly_rounded;

constexpr mpfr_prec_t kPrecision = 400;
int failures = 0;

void Expect(double got, const mpfr_t want, const char* what, int row) {
  const double nearest = mpfr_get_d(want, MPFR_RNDN);
  if (std::bit_cast<uint64_t>(got) != std::bit_cast<uint64_t>(nearest)) {
    std::printf("FAILED: %s of row %d is %a, the nearest double is %a\n", what, row, got, nearest);
    ++failures;
  }
}

// hi and lo against the nearest split of v.
void ExpectSplit(double hi, double lo, const mpfr_t v, const char* what, int row) {
  mpfr_t rest;
  mpfr_init2(rest, kPrecision);
  Expect(hi, v, what, row);
  mpfr_sub_d(rest, v, hi, MPFR_RNDN);
  Expect(lo, rest, what, row);
  mpfr_clear(rest);
}

void CheckPi() {
  mpfr_t pi;
  mpfr_init2(pi, kPrecision);
  mpfr_const_pi(pi, MPFR_RNDN);
  const double parts[] = {cr::kPiHi, cr::kPiMid, cr::kPiLo};
  for (const double part : parts) {
    Expect(part, pi, "pi's part", 0);
    mpfr_sub_d(pi, pi, part, MPFR_RNDN);
  }
  mpfr_clear(pi);
}

void CheckSinCosTable() {
  mpfr_t t, s, c;
  mpfr_inits2(kPrecision, t, s, c, static_cast<mpfr_ptr>(nullptr));
  const int steps = static_cast<int>(std::size(cr::kSinCosTable)) - 1;
  for (int j = 0; j <= steps; ++j) {
    const cr::SinCosEntry& e = cr::kSinCosTable[j];
    mpfr_const_pi(t, MPFR_RNDN);
    mpfr_mul_si(t, t, j, MPFR_RNDN);
    mpfr_div_si(t, t, 2 * steps, MPFR_RNDN);
    mpfr_sin_cos(s, c, t, MPFR_RNDN);
    // The last row's cosine is that of the exact pi/2: 0.
    if (j == steps) mpfr_set_zero(c, 1);
    ExpectSplit(e.tHi, e.tLo, t, "t", j);
    ExpectSplit(e.sinHi, e.sinLo, s, "sin t", j);
    ExpectSplit(e.cosHi, e.cosLo, c, "cos t", j);
  }
  mpfr_clears(t, s, c, static_cast<mpfr_ptr>(nullptr));
}

void CheckAsinTable() {
  mpfr_t c, v, oneMinusC2, b[9], next, term;
  mpfr_inits2(kPrecision, c, v, oneMinusC2, next, term, static_cast<mpfr_ptr>(nullptr));
  for (mpfr_t& bn : b) mpfr_init2(bn, kPrecision);
  const int steps = 2 * (static_cast<int>(std::size(cr::kAsinTable)) - 1);
  for (int k = 0; k < static_cast<int>(std::size(cr::kAsinTable)); ++k) {
    const cr::AsinEntry& e = cr::kAsinTable[k];
    mpfr_set_si(c, k, MPFR_RNDN);
    mpfr_div_si(c, c, steps, MPFR_RNDN);
    mpfr_asin(v, c, MPFR_RNDN);
    ExpectSplit(e.asinHi, e.asinLo, v, "asin c", k);
    mpfr_sqr(oneMinusC2, c, MPFR_RNDN);
    mpfr_si_sub(oneMinusC2, 1, oneMinusC2, MPFR_RNDN);
    mpfr_rec_sqrt(b[0], oneMinusC2, MPFR_RNDN);
    ExpectSplit(e.a1Hi, e.a1Lo, b[0], "a1", k);
    for (int n = 0; n < 8; ++n) {
      // b_{n+1} from b_n and b_{n-1} (b_{-1} = 0).
      mpfr_mul(next, c, b[n], MPFR_RNDN);
      mpfr_mul_si(next, next, 2 * n + 1, MPFR_RNDN);
      if (n > 0) {
        mpfr_mul_si(term, b[n - 1], n, MPFR_RNDN);
        mpfr_add(next, next, term, MPFR_RNDN);
      }
      mpfr_div(next, next, oneMinusC2, MPFR_RNDN);
      mpfr_div_si(b[n + 1], next, n + 1, MPFR_RNDN);
      mpfr_div_si(term, b[n + 1], n + 2, MPFR_RNDN);  // a_{n+2}
      Expect(e.a[n], term, "a coefficient", k);
    }
  }
  for (mpfr_t& bn : b) mpfr_clear(bn);
  mpfr_clears(c, v, oneMinusC2, next, term, static_cast<mpfr_ptr>(nullptr));
}

// The precise paths' fixed-point constants: pi and the Taylor ratios
// 1/((n - 1) n), each rounded down to a multiple of 2^-256 (fixed_256.h).
void ExpectFixed(const uint32_t (&limbs)[cr::kLimbs], const mpfr_t v, const char* what, int row) {
  mpfr_t scaled;
  mpz_t floor, limb;
  mpfr_init2(scaled, kPrecision);
  mpz_inits(floor, limb, static_cast<mpz_ptr>(nullptr));
  mpfr_mul_2ui(scaled, v, 32 * (cr::kLimbs - 1), MPFR_RNDN);
  mpfr_get_z(floor, scaled, MPFR_RNDD);
  for (int i = 0; i < cr::kLimbs; ++i) {
    mpz_fdiv_q_2exp(limb, floor, 32 * i);
    mpz_fdiv_r_2exp(limb, limb, 32);
    if (mpz_get_ui(limb) != limbs[i]) {
      std::printf("FAILED: %s of row %d: limb %d is 0x%08X, the floor's is 0x%08lX\n", what, row, i, limbs[i], mpz_get_ui(limb));
      ++failures;
    }
  }
  mpz_clears(floor, limb, static_cast<mpz_ptr>(nullptr));
  mpfr_clear(scaled);
}

void CheckFixedConstants() {
  mpfr_t v;
  mpfr_init2(v, kPrecision);
  mpfr_const_pi(v, MPFR_RNDN);
  ExpectFixed(cr::kPiFixed, v, "pi", 0);
  for (int n = 0; n < static_cast<int>(std::size(cr::kTaylorSteps)); ++n) {
    if (n < 2) {
      mpfr_set_zero(v, 1);
    } else {
      mpfr_set_si(v, 1, MPFR_RNDN);
      mpfr_div_si(v, v, (n - 1) * n, MPFR_RNDN);
    }
    ExpectFixed(cr::kTaylorSteps[n], v, "1/((n - 1) n)", n);
  }
  mpfr_clear(v);
}

}  // namespace

int main() {
  CheckPi();
  CheckSinCosTable();
  CheckAsinTable();
  CheckFixedConstants();
  mpfr_free_cache();
  if (failures != 0) return 1;
  std::printf("proved\n");
  return 0;
}
