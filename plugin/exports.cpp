// The eight exports: each reads its arguments, delegates, and answers a number
// that names no formula in its fixed way.
#include "tessellum.h"

#include "apollo_params.h"
#include "catalogue.h"
#include "floating_point_environment.h"
#include "formula_list.h"
#include "formulas.h"
#include "sierpinski/sierpinski_kept.h"
#include "thread_state.h"

using namespace tessellum;

namespace {

// How each formula of formula_list.h takes a request: CountRoutine gives the
// count, inline in CalcPointFloat, so that the point goes straight to the
// formula without a frame and a second dispatch between.
[[gnu::always_inline]] inline int32_t CountSierpinski(const PointRequest& request) {
  ThreadState* state = CurrentThreadState();
  return sierpinski::CountWithKeptPath(request.pointX, request.pointY, request.maxIterations,
                                       state != nullptr ? &state->sierpinski : nullptr);
}

[[gnu::always_inline]] inline int32_t CountApolloCircles(const PointRequest& request) {
  const ApolloParams* block = request.paramBlock;
  if (block == nullptr) return request.maxIterations;
  ThreadState* state = CurrentThreadState();
  return CalcApolloCircles(request.pointX, request.pointY, request.maxIterations,
                           ApolloRadii{block->radius1, block->radius2, block->radius3},
                           state != nullptr ? &state->apollo : nullptr);
}

[[gnu::always_inline]] inline int32_t CountFourCircles(const PointRequest& request) {
  return CalcFourCircles(request.pointX, request.pointY, request.maxIterations);
}

// A number that names no formula gets maxIterations, and computes nothing.
[[gnu::always_inline]] inline int32_t CountPoint(int32_t formula, const PointRequest& request) {
#define TESSELLUM_COUNT_IF(number, Routine, ...) \
  if (formula == number) return Count##Routine(request);
  TESSELLUM_FORMULAS(TESSELLUM_COUNT_IF)
#undef TESSELLUM_COUNT_IF
  return request.maxIterations;
}

}  // namespace

int32_t TESSELLUM_CDECL CalcPointFloat(int32_t formula, const PointRequest* request) {
  if (request == nullptr) return 0;
  return InDefaultFloatingPointEnvironment([&] { return CountPoint(formula, *request); });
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
