// Prints, one a line, "name value", every constant of the code that a proof
// in proofs/ states something about, taken from the code's own headers: the
// proofs and the code cannot disagree on a constant.  Values are exact, as C
// hexadecimal floats, which Gappa and Sollya both read; a table's rows are
// printed as "table[i].field value", and a column of a table also as one
// Sollya list, "table.field [|v0, v1, ...|]".
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "constants.h"
#include "tables.h"

namespace {

namespace cr = tessellum::correctly_rounded;

std::string Hex(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%a", v);
  return text;
}

void Print(const char* name, double v) { std::printf("%s %s\n", name, Hex(v).c_str()); }

// Half the spacing of the doubles at v: the error of v as the nearest double
// to a value, and of the pair hi + lo as the nearest split of a value.
double HalfUlp(double v) {
  if (v == 0.0) return 0x1p-1074;
  int exponent;
  std::frexp(v, &exponent);
  return std::ldexp(1.0, exponent - 54);
}

// Row 0, then rows 2^(i-1) + 1 .. 2^i of a table of `rows` rows: blocks
// within which a value that grows with the row changes by a factor of two.
std::vector<std::pair<int, int>> Blocks(size_t rows) {
  std::vector<std::pair<int, int>> blocks = {{0, 0}};
  for (int last = 1; last / 2 + 1 < static_cast<int>(rows); last *= 2) {
    blocks.push_back({last / 2 + 1, std::min(last, static_cast<int>(rows) - 1)});
  }
  return blocks;
}

struct Column {
  const char* name;
  std::vector<double> values;
};

void PrintTable(const char* table, const std::vector<Column>& columns) {
  for (const Column& c : columns) {
    std::string list = "[|";
    for (size_t i = 0; i < c.values.size(); ++i) {
      std::printf("%s[%zu].%s %s\n", table, i, c.name, Hex(c.values[i]).c_str());
      list += (i ? ", " : "") + Hex(c.values[i]);
    }
    std::printf("%s.%s %s|]\n", table, c.name, list.c_str());
  }
}

void PrintSinCosTable() {
  std::vector<Column> columns = {{"t_hi", {}}, {"t_lo", {}}, {"t_err", {}}, {"sin_hi", {}}, {"sin_lo", {}},
                                 {"sin_err", {}}, {"cos_hi", {}}, {"cos_lo", {}}, {"cos_err", {}}};
  for (const cr::SinCosEntry& e : cr::kSinCosTable) {
    const double values[] = {e.tHi, e.tLo, HalfUlp(e.tLo), e.sinHi, e.sinLo, HalfUlp(e.sinLo),
                             e.cosHi, e.cosLo, HalfUlp(e.cosLo)};
    for (size_t c = 0; c < columns.size(); ++c) columns[c].values.push_back(values[c]);
  }
  PrintTable("sin_table", columns);
}

// The sine table's rows in blocks, for a proof that covers a block at once:
// row 0, then rows 2^(i-1) + 1 .. 2^i, with the least and greatest of each
// column, the greatest of each error, and where the proof splits b - t (at
// powers of two for row 0, whose sine comes near 0; at 0 elsewhere).  The
// rounding of bl - tLo is at most 2^-104, and none in row 0, where tLo = 0.
// From firstBlock on: sin_row_blocks leaves out row 0, whose t = 0 gives
// Gappa no bits to reason about the exact differences with.
void PrintSinBlocks(const char* table, int firstBlock) {
  const std::vector<std::pair<int, int>> blocks = Blocks(std::size(cr::kSinCosTable));
  for (int block = 0; block + firstBlock < static_cast<int>(blocks.size()); ++block) {
    const auto [first, last] = blocks[block + firstBlock];
    const auto range = [&](double cr::SinCosEntry::*field, const char* name) {
      double lo = cr::kSinCosTable[first].*field, hi = lo;
      for (int i = first; i <= last; ++i) {
        lo = std::min(lo, cr::kSinCosTable[i].*field);
        hi = std::max(hi, cr::kSinCosTable[i].*field);
      }
      std::printf("%s[%d].%s_min %s\n%s[%d].%s_max %s\n", table, block, name, Hex(lo).c_str(), table, block, name, Hex(hi).c_str());
    };
    const auto worstHalfUlp = [&](double cr::SinCosEntry::*field, const char* name) {
      double worst = 0.0;
      for (int i = first; i <= last; ++i) worst = std::max(worst, HalfUlp(cr::kSinCosTable[i].*field));
      std::printf("%s[%d].%s %s\n", table, block, name, Hex(worst).c_str());
    };
    std::printf("%s[%d].rows %d..%d\n", table, block, first, last);
    std::printf("%s[%d].first %d\n%s[%d].last %d\n", table, block, first, table, block, last);
    range(&cr::SinCosEntry::tHi, "t_hi");
    range(&cr::SinCosEntry::tLo, "t_lo");
    range(&cr::SinCosEntry::sinHi, "sin_hi");
    range(&cr::SinCosEntry::sinLo, "sin_lo");
    range(&cr::SinCosEntry::cosHi, "cos_hi");
    range(&cr::SinCosEntry::cosLo, "cos_lo");
    worstHalfUlp(&cr::SinCosEntry::tLo, "t_err");
    worstHalfUlp(&cr::SinCosEntry::sinLo, "sin_err");
    worstHalfUlp(&cr::SinCosEntry::cosLo, "cos_err");
    std::printf("%s[%d].r_min %s\n", table, block, Hex(first == 0 ? 0x1p-53 : -cr::kSinReductionBound).c_str());
    std::printf("%s[%d].r_split %s\n", table, block,
                first == 0 ? "(1b-52, 1b-44, 1b-36, 1b-28, 1b-22, 1b-18, 1b-15, 1b-13, 1b-11, 1b-10)" : "(0)");
    std::printf("%s[%d].dv_max %s\n", table, block, Hex(first == 0 ? 0.0 : 0x1p-104).c_str());
  }
}

// The asin table's rows in blocks as the sine's, row 0 alone: for each
// coefficient its least and greatest over the block, the least and greatest
// step c, the least h (2^-55 in row 0, where wh >= 2^-55) and where the proof
// splits h (at powers of two in row 0, whose arc-sine comes near 0).
void PrintAsinBlocks() {
  using Coefficient = double (*)(const cr::AsinEntry&);
  const std::pair<const char*, Coefficient> coefficients[] = {
      {"asin_hi", [](const cr::AsinEntry& e) { return e.asinHi; }}, {"asin_lo", [](const cr::AsinEntry& e) { return e.asinLo; }},
      {"a1_hi", [](const cr::AsinEntry& e) { return e.a1Hi; }},     {"a1_lo", [](const cr::AsinEntry& e) { return e.a1Lo; }},
      {"a2", [](const cr::AsinEntry& e) { return e.a[0]; }},        {"a3", [](const cr::AsinEntry& e) { return e.a[1]; }},
      {"a4", [](const cr::AsinEntry& e) { return e.a[2]; }},        {"a5", [](const cr::AsinEntry& e) { return e.a[3]; }},
      {"a6", [](const cr::AsinEntry& e) { return e.a[4]; }},        {"a7", [](const cr::AsinEntry& e) { return e.a[5]; }},
      {"a8", [](const cr::AsinEntry& e) { return e.a[6]; }},        {"a9", [](const cr::AsinEntry& e) { return e.a[7]; }},
  };
  const int steps = 2 * (static_cast<int>(std::size(cr::kAsinTable)) - 1);
  int block = 0;
  for (const auto& [first, last] : Blocks(std::size(cr::kAsinTable))) {
    std::printf("asin_blocks[%d].first %d\nasin_blocks[%d].last %d\n", block, first, block, last);
    for (const auto& [name, value] : coefficients) {
      double lo = value(cr::kAsinTable[first]), hi = lo;
      for (int i = first; i <= last; ++i) {
        lo = std::min(lo, value(cr::kAsinTable[i]));
        hi = std::max(hi, value(cr::kAsinTable[i]));
      }
      std::printf("asin_blocks[%d].%s_min %s\nasin_blocks[%d].%s_max %s\n", block, name, Hex(lo).c_str(), block, name, Hex(hi).c_str());
    }
    std::printf("asin_blocks[%d].c_min %s\nasin_blocks[%d].c_max %s\n", block, Hex(static_cast<double>(first) / steps).c_str(), block,
                Hex(static_cast<double>(last) / steps).c_str());
    std::printf("asin_blocks[%d].h_min %s\n", block, Hex(first == 0 ? 0x1p-55 : -0x1p-9).c_str());
    std::printf("asin_blocks[%d].h_split %s\n", block, first == 0 ? "(1b-52, 1b-49, 1b-46, 1b-43, 1b-40, 1b-37, 1b-34, 1b-31, 1b-28, 1b-25, 1b-22, 1b-19, 1b-16, 1b-14, 1b-12, 1b-11, 1b-10)" : "(0)");
    ++block;
  }
}

void PrintAsinTable() {
  std::vector<Column> columns = {{"asin_hi", {}}, {"asin_lo", {}}, {"asin_err", {}}, {"a1_hi", {}}, {"a1_lo", {}},
                                 {"a1_err", {}}, {"k", {}}, {"a2", {}}, {"a3", {}}, {"a4", {}}, {"a5", {}},
                                 {"a6", {}}, {"a7", {}}, {"a8", {}}, {"a9", {}}};
  int k = 0;
  for (const cr::AsinEntry& e : cr::kAsinTable) {
    const double values[] = {e.asinHi, e.asinLo, HalfUlp(e.asinLo), e.a1Hi, e.a1Lo, HalfUlp(e.a1Lo), static_cast<double>(k++),
                             e.a[0], e.a[1], e.a[2], e.a[3], e.a[4], e.a[5], e.a[6], e.a[7]};
    for (size_t c = 0; c < columns.size(); ++c) columns[c].values.push_back(values[c]);
  }
  PrintTable("asin_table", columns);
}

// The two rounding tests of the fast paths, as rows for Lemma MR1: the bound
// each passes to RoundsSurely and the error its lemma proves.
void PrintRoundingTests() {
  const double bounds[] = {cr::kSinApproximationBound, cr::kAcosApproximationBound};
  for (int i = 0; i < 2; ++i) {
    std::printf("rounding_tests[%d].bound %s\n", i, Hex(bounds[i]).c_str());
    std::printf("rounding_tests[%d].proven_error %s\n", i, Hex(bounds[i] * cr::kProvenShare).c_str());
  }
}

// Bounds that one proof proves and another takes as a hypothesis, and that
// the code itself never compares with: they live here, in one place.
void PrintBoundsBetweenProofs() {
  // Lemma MS4 proves it, Lemma MS3 takes it: the relative error of bh + bl
  // as pi - |x|.
  Print("sin_pi_reduction_error", 0x1p-105);
  // Lemma MA3_1 proves it, Lemma MA3 takes it: how far the derivative that
  // AsinOfHalfRange takes for wl's term, a1 + 2 a2 h, may be from the mean
  // slope of asin between c + h and c + h + wl.
  Print("asin_derivative_error", 0x1.ap-18);
}

}  // namespace

int main() {
  Print("pi_hi", cr::kPiHi);
  Print("pi_mid", cr::kPiMid);
  Print("pi_lo", cr::kPiLo);
  Print("half_pi_hi", cr::kHalfPiHi);
  Print("half_pi_mid", cr::kHalfPiMid);
  // The least |x| that the sine reduces as pi - |x| (sin.cpp).
  Print("half_pi_hi_above", std::nextafter(cr::kHalfPiHi, 2.0));
  // The largest reduced argument of the sine, pi/2 + 2^-52 (sin.cpp).
  Print("sin_reduced_max", std::nextafter(cr::kHalfPiHi, 2.0));
  Print("steps_per_radian", cr::kStepsPerRadian);
  Print("sin_reduction_bound", cr::kSinReductionBound);
  Print("sin_c3", cr::kSinC3);
  Print("sin_c5", cr::kSinC5);
  Print("sin_c7", cr::kSinC7);
  Print("cos_c4", cr::kCosC4);
  Print("cos_c6", cr::kCosC6);
  Print("sin_polynomial_error", cr::kSinPolynomialError);
  Print("cos_polynomial_error", cr::kCosPolynomialError);
  Print("asin_polynomial_error", cr::kAsinPolynomialError);
  Print("sin_approximation_bound", cr::kSinApproximationBound);
  Print("acos_approximation_bound", cr::kAcosApproximationBound);
  Print("asin_half_range_error", cr::kAsinHalfRangeError);
  Print("proven_share", cr::kProvenShare);
  // What Lemmas MS3 and MA3 prove, exactly: the bounds are powers of two.
  Print("sin_proven_error", cr::kSinApproximationBound * cr::kProvenShare);
  Print("acos_proven_error", cr::kAcosApproximationBound * cr::kProvenShare);
  std::printf("fixed_fraction_bits %d\n", 32 * (cr::kLimbs - 1));
  std::printf("taylor_last_power %d\n", cr::kTaylorLastPower);
  std::printf("acos_newton_steps %d\n", cr::kAcosNewtonSteps);
  std::printf("sin_table_steps %zu\n", std::size(cr::kSinCosTable) - 1);
  std::printf("asin_table_steps %zu\n", 2 * (std::size(cr::kAsinTable) - 1));
  // The arc-sine's steps k of AsinOfHalfRange, and the top of its domain,
  // 1/2 + 2^-53 (acos.cpp).
  std::printf("asin_step_last %zu\n", std::size(cr::kAsinTable) - 1);
  Print("asin_step_top", std::nextafter(0.5, 1.0));
  PrintSinCosTable();
  PrintSinBlocks("sin_blocks", 0);
  PrintSinBlocks("sin_row_blocks", 1);
  PrintAsinTable();
  PrintAsinBlocks();
  PrintRoundingTests();
  PrintBoundsBetweenProofs();
  return 0;
}
