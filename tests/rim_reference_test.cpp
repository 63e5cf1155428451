// Apollo Circles' counts through the native module on the rim and tangency
// points of rim_points.h, one ulp to either side, under its 60 radii sets,
// against the literal implementation fed with MPFR's arc-cosine and sine
// (53 bits, rounded to nearest): an oracle of the maths that shares neither
// the product's descent nor its trigonometry.
#include <mpfr.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "plugin_module.h"
#include "point_requests.h"
#include "rim_points.h"

namespace tessellum {
namespace {

double MpfrRounded(int (*function)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t), double x) {
  mpfr_set_emin(-1073);
  mpfr_set_emax(1024);
  mpfr_t v;
  mpfr_init2(v, 53);
  mpfr_set_d(v, x, MPFR_RNDN);
  mpfr_subnormalize(v, function(v, v, MPFR_RNDN), MPFR_RNDN);
  const double result = mpfr_get_d(v, MPFR_RNDN);
  mpfr_clear(v);
  return result;
}

double MpfrAcos(double x) { return MpfrRounded(mpfr_acos, x); }
double MpfrSin(double x) { return MpfrRounded(mpfr_sin, x); }

TEST(RimCounts, NativeModuleAgreesWithTheLiteralImplementationOnMpfrsTrigonometry) {
  std::string error;
  const std::unique_ptr<host::PluginModule> module = host::PluginModule::Load(host::ModuleBesideProgram(), error);
  ASSERT_TRUE(module) << error;
  const reference::Trigonometry mpfr{MpfrAcos, MpfrSin};
  const std::vector<ApolloRadii> sets = rim::RadiiSets();
  ASSERT_GE(sets.size(), 50u);
  for (size_t i = 0; i < sets.size(); ++i) {
    ApolloParams* block = nullptr;
    int32_t size = 0;
    ASSERT_TRUE(module->Constructor(2, &block, &size));
    block->radius1 = sets[i].radius1;
    block->radius2 = sets[i].radius2;
    block->radius3 = sets[i].radius3;
    PointRequest request = test::Request(0.0, 0.0, rim::kLimit, block);
    int differing = 0, points = 0;
    for (const reference::Point& p : rim::RimAndTangencyPoints(sets[i], 1000 + i)) {
      request.pointX = p.x;
      request.pointY = p.y;
      const int32_t count = module->CalcPointFloat(2, &request);
      const int32_t expected = reference::CalcApolloCircles(p.x, p.y, rim::kLimit, sets[i], mpfr);
      if (count != expected && differing++ == 0) {
        ADD_FAILURE() << "radii " << sets[i].radius1 << ", " << sets[i].radius2 << ", " << sets[i].radius3 << " at ("
                      << p.x << ", " << p.y << "): " << count << ", expected " << expected;
      }
      ++points;
    }
    EXPECT_EQ(differing, 0) << "of " << points << " points under radii set " << i;
    module->Destructor(2, block);
  }
  mpfr_free_cache();
}

}  // namespace
}  // namespace tessellum
