// What each piece of CalcPointFloat's path costs: Tessellum.dll's exports
// built from its own sources, one module per piece, in which CalcPointFloat
// either goes only so far along Sierpinski's Triangle's path or leaves one
// piece out, for tessellum-bench-dll --earlier= to time beside the product in
// the same turns.  Only for that measurement: their counts are wrong wherever
// a piece is missing, and some are right only in the default floating-point
// state.
//
// Going so far along the path, answering the request's limit (or, where the
// kept triangle's tests answer, their count):
//   PieceCall         the call: the null request's test and the limit
//   PieceState        + the thread's state read from its cell
//   PieceGuard        + the floating-point guard around the limit
//   PieceKeptTests    + the kept triangle's tests inline; the descent runs
//                       only while the memo is empty, so the kept triangle is
//                       the sweep's first point's
// The product with one piece left out or replaced:
//   PieceUnguarded    without the guard: computed in the caller's state
//   PieceStaticState  one state in the module's data instead of the thread's
//   PieceBranched     the guard that computes as it is where MXCSR's control
//                       bits are the default's, and switches elsewhere,
//                       instead of the one that switches every time
#include "branching_guard.h"
#include "floating_point_environment.h"
#include "tessellum.h"
#include "thread_state.h"

namespace tessellum::export_pieces {

#if defined(TESSELLUM_EXPORT_PIECE_Unguarded)
template <typename Compute>
int32_t Unguarded(Compute compute) {
  return compute();
}
#define InDefaultFloatingPointEnvironment export_pieces::Unguarded
#elif defined(TESSELLUM_EXPORT_PIECE_Branched)
#define InDefaultFloatingPointEnvironment bench::BranchingGuard
#elif defined(TESSELLUM_EXPORT_PIECE_StaticState)
inline ThreadState* StaticState() {
  static ThreadState state;
  return &state;
}
#define CurrentThreadState export_pieces::StaticState
#else
#define CalcPointFloat ProductCalcPointFloat
#endif

}  // namespace tessellum::export_pieces

#include "exports.cpp"

#if defined(CalcPointFloat)
#undef CalcPointFloat

namespace tessellum::export_pieces {

enum class Piece { kCall, kState, kGuard, kKeptTests };
#if defined(TESSELLUM_EXPORT_PIECE_Call)
constexpr Piece kPiece = Piece::kCall;
#elif defined(TESSELLUM_EXPORT_PIECE_State)
constexpr Piece kPiece = Piece::kState;
#elif defined(TESSELLUM_EXPORT_PIECE_Guard)
constexpr Piece kPiece = Piece::kGuard;
#elif defined(TESSELLUM_EXPORT_PIECE_KeptTests)
constexpr Piece kPiece = Piece::kKeptTests;
#else
#error "TESSELLUM_EXPORT_PIECE_ names no piece"
#endif

int32_t KeptTests(const PointRequest& request, SierpinskiMemo* memo) {
  using namespace sierpinski;
  const double pointX = request.pointX;
  const double pointY = request.pointY;
  const int32_t level = memo->keptLevels;
  if (level == 0) return CountWithKeptPath(pointX, pointY, request.maxIterations, memo);
  if (level >= kFewestLevelsTakenUp) {
    const double apexX = memo->apexX[level - 1];
    const double apexY = memo->apexY[level - 1];
    if (HoldsWithMargin(pointX, pointY, apexX, apexY, level)) {
      const int32_t count = memo->count[level - 1];
      if (count < request.maxIterations && InKeptHole(pointX, pointY, apexX, apexY, level)) return count;
    }
  }
  return request.maxIterations;
}

}  // namespace tessellum::export_pieces

int32_t TESSELLUM_CDECL CalcPointFloat(int32_t /*formula*/, const PointRequest* request) {
  using namespace tessellum::export_pieces;
  if (request == nullptr) return 0;
  if constexpr (kPiece == Piece::kCall) return request->maxIterations;
  ThreadState* state = CurrentThreadState();
  if (state == nullptr) return request->maxIterations;
  if constexpr (kPiece == Piece::kState) return state->sierpinski.keptLevels < 0 ? 0 : request->maxIterations;
  return InDefaultFloatingPointEnvironment(
      [&] { return kPiece == Piece::kGuard ? request->maxIterations : KeptTests(*request, &state->sierpinski); });
}
#endif
