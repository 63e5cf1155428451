// The eight exports: each reads its arguments, delegates, and answers a number
// that names no formula in its fixed way.
#include "tessellum.h"

#include "apollo_params.h"
#include "catalogue.h"
#include "floating_point_environment.h"
#include "formula_list.h"
#include "formulas.h"
#include "four_circles/four_circles_quiet.h"
#include "sierpinski/sierpinski_kept.h"
#include "sierpinski/sierpinski_quiet.h"
#include "thread_state.h"

using namespace tessellum;

namespace {

// How each formula of formula_list.h takes a request: CountRoutine gives the
// count; CountRoutineQuietly, for a caller that unmasks invalid, division by
// zero or overflow, gives it raising none of them, or answers false before
// anything that could.  Four Circles and Sierpinski's Triangle are decided
// beforehand by the lemmas of their quiet domains (F5, S11), Apollo Circles
// as its descent goes.  The counting ones are inline in each of
// CalcPointFloat's paths, so that the default path goes straight to the
// formula, without a frame and a second dispatch between.
[[gnu::always_inline]] inline int32_t CountSierpinski(const PointRequest& request, ThreadState* state) {
  return sierpinski::CountWithKeptPath(request.pointX, request.pointY, request.maxIterations,
                                       state != nullptr ? &state->sierpinski : nullptr);
}

[[gnu::always_inline]] inline int32_t CountSierpinski(const PointRequest& request) {
  return CountSierpinski(request, CurrentThreadState());
}

bool CountSierpinskiQuietly(const PointRequest& request, int32_t& count) {
  if (!SierpinskiIsQuietAt(request.pointX, request.pointY)) return false;
  count = CountSierpinski(request);
  return true;
}

[[gnu::always_inline]] inline int32_t CountApolloCircles(const PointRequest& request) {
  const ApolloParams* block = request.paramBlock;
  if (block == nullptr) return request.maxIterations;
  ThreadState* state = CurrentThreadState();
  return CalcApolloCircles(request.pointX, request.pointY, request.maxIterations,
                           ApolloRadii{block->radius1, block->radius2, block->radius3},
                           state != nullptr ? &state->apollo : nullptr);
}

// Without a block nothing is computed; without a state there is no memo, and
// the quiet descent needs one.
bool CountApolloCirclesQuietly(const PointRequest& request, int32_t& count) {
  const ApolloParams* block = request.paramBlock;
  if (block == nullptr) {
    count = request.maxIterations;
    return true;
  }
  ThreadState* state = CurrentThreadState();
  return state != nullptr && CalcApolloCirclesQuietly(request.pointX, request.pointY, request.maxIterations,
                                                      ApolloRadii{block->radius1, block->radius2, block->radius3},
                                                      &state->apollo, count);
}

[[gnu::always_inline]] inline int32_t CountFourCircles(const PointRequest& request) {
  return CalcFourCircles(request.pointX, request.pointY, request.maxIterations);
}

bool CountFourCirclesQuietly(const PointRequest& request, int32_t& count) {
  if (!FourCirclesIsQuietAt(request.pointX, request.pointY)) return false;
  count = CountFourCircles(request);
  return true;
}

// A number that names no formula gets maxIterations, and computes nothing.
[[gnu::always_inline]] inline int32_t CountPoint(int32_t formula, const PointRequest& request) {
#define TESSELLUM_COUNT_IF(number, Routine, ...) \
  if (formula == number) return Count##Routine(request);
  TESSELLUM_FORMULAS(TESSELLUM_COUNT_IF)
#undef TESSELLUM_COUNT_IF
  return request.maxIterations;
}

bool CountPointQuietly(int32_t formula, const PointRequest& request, int32_t& count) {
#define TESSELLUM_COUNT_QUIETLY_IF(number, Routine, ...) \
  if (formula == number) return Count##Routine##Quietly(request, count);
  TESSELLUM_FORMULAS(TESSELLUM_COUNT_QUIETLY_IF)
#undef TESSELLUM_COUNT_QUIETLY_IF
  count = request.maxIterations;
  return true;
}

}  // namespace

// Sierpinski's Triangle, whose points in a host's order mostly end in the
// triangle where the last one ended, at a cost near the call's, takes the
// guard that keeps the thread's MXCSR as it last saw it.
int32_t TESSELLUM_CDECL CalcPointFloat(int32_t formula, const PointRequest* request) {
  if (request == nullptr) return 0;
  if (formula == SierpinskiTriangle) {
    ThreadState* state = CurrentThreadState();
    if (state != nullptr) {
      return InDefaultFloatingPointEnvironment(
          state->mxcsrControlSeen, [&] { return SierpinskiIsQuietAt(request->pointX, request->pointY); },
          [&] { return CountSierpinski(*request, state); });
    }
  }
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
