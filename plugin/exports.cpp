// The eight exports: each reads its arguments, delegates, and answers a number
// that names no formula in its fixed way.
#include "tessellum.h"

#include "apollo_params.h"
#include "catalogue.h"
#include "floating_point_environment.h"
#include "formulas.h"
#include "four_circles/four_circles_quiet.h"
#include "sierpinski/sierpinski_kept.h"
#include "sierpinski/sierpinski_quiet.h"
#include "thread_state.h"

using namespace tessellum;

namespace {

// Inline in each of CalcPointFloat's paths, so that the default one goes
// straight to the formula, without a frame and a second dispatch between.
[[gnu::always_inline]] inline int32_t CountPoint(int32_t formula, const PointRequest& request) {
  if (formula == SierpinskiTriangle) {
    ThreadState* state = CurrentThreadState();
    return sierpinski::CountWithKeptPath(request.pointX, request.pointY, request.maxIterations,
                                         state != nullptr ? &state->sierpinski : nullptr);
  }
  if (formula == ApolloCircles) {
    const ApolloParams* block = request.paramBlock;
    if (block == nullptr) return request.maxIterations;
    ThreadState* state = CurrentThreadState();
    return CalcApolloCircles(request.pointX, request.pointY, request.maxIterations,
                             ApolloRadii{block->radius1, block->radius2, block->radius3},
                             state != nullptr ? &state->apollo : nullptr);
  }
  if (formula == FourCircles) {
    return CalcFourCircles(request.pointX, request.pointY, request.maxIterations);
  }
  return request.maxIterations;
}

// CountPoint for a caller that unmasks invalid, division by zero or
// overflow: the count, raising none of them, or false before anything that
// could.  Four Circles and Sierpinski's Triangle are decided beforehand by the
// lemmas of their quiet domains (F5, S11), Apollo Circles as its descent goes;
// a number that names no formula, and Apollo Circles without a block, compute
// nothing.
bool CountPointQuietly(int32_t formula, const PointRequest& request, int32_t& count) {
  if (formula == ApolloCircles && request.paramBlock != nullptr) {
    const ApolloParams* block = request.paramBlock;
    ThreadState* state = CurrentThreadState();
    return state != nullptr &&
           CalcApolloCirclesQuietly(request.pointX, request.pointY, request.maxIterations,
                                    ApolloRadii{block->radius1, block->radius2, block->radius3}, &state->apollo,
                                    count);
  }
  if (formula == SierpinskiTriangle && !SierpinskiIsQuietAt(request.pointX, request.pointY)) return false;
  if (formula == FourCircles && !FourCirclesIsQuietAt(request.pointX, request.pointY)) return false;
  count = CountPoint(formula, request);
  return true;
}

}  // namespace

int32_t TESSELLUM_CDECL CalcPointFloat(int32_t formula, const PointRequest* request) {
  if (request == nullptr) return 0;
  return InDefaultFloatingPointEnvironment([&] { return CountPoint(formula, *request); },
                                           [&](int32_t& count) { return CountPointQuietly(formula, *request, count); });
}

bool TESSELLUM_CDECL Constructor(int32_t formula, ApolloParams** blockPtr, int32_t* sizePtr) {
  if (formula == ApolloCircles && blockPtr != nullptr && sizePtr != nullptr) MakeApolloParams(blockPtr, sizePtr);
  return true;
}

void TESSELLUM_CDECL Destructor(int32_t formula, ApolloParams* block) {
  if (formula == ApolloCircles) FreeApolloParams(block);
}

const char* TESSELLUM_CDECL GetEquationLabel(int32_t formula) {
  const CatalogueEntry* entry = FindCatalogueEntry(formula);
  return entry != nullptr ? entry->equationLabel : nullptr;
}

const char* TESSELLUM_CDECL GetFractalDescription(int32_t formula) {
  const CatalogueEntry* entry = FindCatalogueEntry(formula);
  return entry != nullptr ? entry->description : nullptr;
}

const char* TESSELLUM_CDECL GetFractalName(int32_t formula) {
  const CatalogueEntry* entry = FindCatalogueEntry(formula);
  return entry != nullptr ? entry->name : nullptr;
}

int32_t TESSELLUM_CDECL GetReflectType(int32_t formula) {
  const CatalogueEntry* entry = FindCatalogueEntry(formula);
  return entry != nullptr ? entry->reflectType : 0;
}

void TESSELLUM_CDECL GetSettings(int32_t formula, int32_t /*unused*/, HostSettings* settings) {
  const CatalogueEntry* entry = FindCatalogueEntry(formula);
  if (entry == nullptr || !entry->presetsSettings || settings == nullptr) return;
  settings->settingB = kPresetSetting;
  settings->settingA = kPresetSetting;
}
