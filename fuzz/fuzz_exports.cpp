// libFuzzer harness over the exported interface, as a broken host could drive
// it: each input is a short sequence of calls, with any formula number, any
// request, blocks made, adopted, rewritten and freed in four slots, host
// blocks of any stated size that end where a no-access page begins, and any
// floating-point state of the calling thread.  Every contract the host relies
// on is checked, and every count is compared with the literal implementation
// of tests/reference; a broken one aborts with a message, and the sanitizers
// catch every read or write outside what the exports were given.
//
// Input: operations one after another, at most kMostOperations, each an
// opcode byte (taken modulo 9), a slot byte (modulo 4) and a payload of fixed
// size; bytes past the end read as zero, and the input ends the sequence.
// Little-endian:
//   0 new        int32 formula                              (6 bytes in all)
//   1 adopt      int32 formula, int32 host size, uint8 source (bit 0: the
//                block of slot (source >> 1) & 3 instead of the 32 host
//                bytes that follow), 32 host bytes           (43 bytes)
//   2 free       int32 formula                              (6 bytes)
//   3 rewrite    3 doubles, the slot's block's new radii    (26 bytes)
//   4 point      int32 formula, int32 maxIterations, double x, double y,
//                uint32 MXCSR, uint16 x87 control word; paramBlock is the
//                slot's block                               (32 bytes)
//   5 near       uint8 formula (modulo 3), limit (below), int8 dx, int8 dy,
//                uint8 shift: the last point moved by dx * 2^(shift % 56)
//                and dy * 2^(shift % 56) steps of one double to the next
//                                                           (11 bytes)
//   6 rim        uint8 formula (bit 0: Apollo Circles, else Sierpinski's
//                Triangle), uint8 back, uint8 which, uint16 where, int8 dx,
//                int8 dy, limit (below): a point of a figure that the last
//                point of that formula descended through, `back` levels
//                above its deepest, nudged by dx and dy doubles (see RimPoint)
//                                                           (14 bytes)
//   7 nudge      int8 d1, d2, d3, uint8 shift: the slot's block's radii moved
//                by d * 2^(shift % 56) doubles each          (6 bytes)
//   8 box        uint8 back, uint8 side, uint16 where, int8 dx, int8 dy,
//                limit (below): an Apollo Circles point, with the slot's
//                block, on a side of a box that the calling thread keeps of
//                its Apollo Circles levels, `back` boxes above the deepest
//                (wrapping over the kept ones), by side % 4 the left, right,
//                lower or upper side, where / 0xFFFF of the way along it
//                (0 and 0xFFFF its corners), nudged by dx and dy doubles
//                                                           (13 bytes)
// A limit of operations 5, 6 and 8 is a mode byte and an int32 v: by mode
// modulo 4, v itself, the last point's limit plus int8(v), its count plus
// int8(v) (below what the thread's memo of that descent keeps, or just
// above), or 1 + v modulo 64.  Operations 5 to 8 aim at what a thread keeps
// of its last descent: neighbours of deep points, the rims and edges of the
// figures they passed, the edges of the boxes below which a descent is taken
// up, limits that end a descent inside the kept levels, and radii that
// change by one double under the same block.
// A host size past 2^20 is folded below it.  Host bytes are placed so that
// they end where the page that faults begins: as many as the host size says,
// at most 32.
#include <sanitizer/allocator_interface.h>
#include <sys/mman.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "floating_point_states.h"
#include "formula_list.h"
#include "point_requests.h"
#include "reference.h"
#include "tessellum.h"
#include "thread_state.h"

using namespace tessellum;

namespace {

// Sizes past this only cost the fuzzer time: the allocation is the same code.
constexpr int32_t kLargestHostSize = 1 << 20;

// The literal implementation is run at limits up to this; a call's work grows
// with its limit, up to one level per count, and the literal's levels are
// slower than the product's.  Above it, a count is compared when the literal's
// descent at this limit shows what it is at any limit (see LiteralCount).
constexpr int32_t kQuickLimit = 1 << 14;

constexpr int kMostOperations = 24;
constexpr int kSlots = 4;

constexpr uint32_t kMxcsrDefault = test::kDefaultState.mxcsr;
constexpr uint16_t kX87Default = test::kDefaultState.x87Control;

const ApolloParams kNewBlock{1, 1, 32, {}, kDefaultRadius1, kDefaultRadius2, kDefaultRadius3};

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "contract broken: %s\n", what);
  std::abort();
}

void Check(bool holds, const char* what) {
  if (!holds) Broken(what);
}

// The input, read front to back; bytes past its end read as zero.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool AtEnd() const { return at_ >= size_; }
  void Copy(void* to, size_t bytes) {
    std::memset(to, 0, bytes);
    if (at_ < size_) std::memcpy(to, data_ + at_, bytes < size_ - at_ ? bytes : size_ - at_);
    at_ += bytes;
  }
  template <typename T>
  T Read() {
    T value;
    Copy(&value, sizeof value);
    return value;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// A readable page followed by one that faults on any access, made once.
uint8_t* GuardedPageEnd() {
  static uint8_t* const end = [] {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    auto* pages = static_cast<uint8_t*>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (pages == MAP_FAILED || mprotect(pages + page, page, PROT_NONE) != 0) Broken("the guard page could not be made");
    return pages + page;
  }();
  return end;
}

struct FloatingPointState {
  uint32_t mxcsr;
  uint16_t x87Control;
  uint16_t x87Flags = 0;  // status word bits 0-7
};

FloatingPointState ReadState() {
  FloatingPointState state;
  uint16_t status;
  __asm__ __volatile__("stmxcsr %0" : "=m"(state.mxcsr));
  __asm__ __volatile__("fnstcw %0" : "=m"(state.x87Control));
  __asm__ __volatile__("fnstsw %0" : "=m"(status));
  state.x87Flags = status & 0xFF;
  return state;
}

// The x87 flags are cleared first: one left set under a control word that
// unmasks it would trap at the next x87 instruction, ours or the fuzzer's.
void LoadState(const FloatingPointState& state) {
  __asm__ __volatile__("fnclex" : : : "memory");
  __asm__ __volatile__("ldmxcsr %0" : : "m"(state.mxcsr) : "memory");
  __asm__ __volatile__("fldcw %0" : : "m"(state.x87Control) : "memory");
}

// Whether the call gave the thread its state back: the x87 unit as it was,
// MXCSR's control bits as they were and the caller's flags still raised.  The
// module may add flags of exceptions that the caller masks, where it computes
// in the caller's state as the caller's own arithmetic would; never one that
// the caller unmasks.
bool StateKept(const FloatingPointState& before, const FloatingPointState& after) {
  constexpr uint32_t kMxcsrFlags = 0x3F;
  constexpr int kMaskShift = 7;  // each exception's mask sits 7 bits above its flag
  const uint32_t added = after.mxcsr & ~before.mxcsr & kMxcsrFlags;
  const uint32_t masked = (before.mxcsr >> kMaskShift) & kMxcsrFlags;
  const bool x87Kept = after.x87Control == before.x87Control && after.x87Flags == before.x87Flags;
  const bool controlKept = (after.mxcsr & ~kMxcsrFlags) == (before.mxcsr & ~kMxcsrFlags);
  const bool callersFlagsKept = (after.mxcsr & before.mxcsr & kMxcsrFlags) == (before.mxcsr & kMxcsrFlags);
  return x87Kept && controlKept && callersFlagsKept && (added & ~masked) == 0;
}

// The count in the thread state the input asks for, and whether the call kept
// that state.  Nothing between the two loads computes.
int32_t CountInState(int32_t formula, const PointRequest& request, const FloatingPointState& state,
                     bool& stateKept) {
  LoadState(state);
  // As the processor holds it: reserved bits read back as it likes.
  const FloatingPointState before = ReadState();
  const int32_t count = CalcPointFloat(formula, &request);
  const FloatingPointState after = ReadState();
  LoadState({kMxcsrDefault, kX87Default});
  stateKept = StateKept(before, after);
  return count;
}

void CheckCatalogue(int32_t formula) {
  const bool named = NamesFormula(formula);
  Check((GetFractalName(formula) != nullptr) == named, "GetFractalName names exactly the listed formulas");
  Check((GetEquationLabel(formula) != nullptr) == named, "GetEquationLabel names exactly the listed formulas");
  Check((GetFractalDescription(formula) != nullptr) == named, "GetFractalDescription names exactly the listed formulas");
  if (!named) Check(GetReflectType(formula) == 0, "GetReflectType is 0 for a number that names no formula");

  HostSettings settings;
  std::memset(&settings, 0x5A, sizeof settings);
  HostSettings expected = settings;
  if (PresetsSettings(formula)) expected.settingA = expected.settingB = 25;
  GetSettings(formula, formula, &settings);
  Check(std::memcmp(&settings, &expected, sizeof settings) == 0, "GetSettings writes settingA and settingB only");
}

// What an adopted block holds, as Constructor documents it: each field of the
// host's block that lies wholly within the host size (the header and padding
// bytes one by one, the radii whole), a new block's value for every other
// field, and then the version rule.
ApolloParams AdoptedContents(const uint8_t* hostBytes, int32_t hostSize) {
  ApolloParams expected = kNewBlock;
  auto* to = reinterpret_cast<uint8_t*>(&expected);
  for (int32_t i = 0; i < 8 && i < hostSize; ++i) to[i] = hostBytes[i];
  for (int32_t end = 16; end <= 32 && end <= hostSize; end += 8) std::memcpy(to + end - 8, hostBytes + end - 8, 8);
  if (expected.version > 1) std::memcpy(&expected.radius1, &kNewBlock.radius1, 24);
  return expected;
}

// Constructor as the host calls it, with its checks; the host's block, when
// one is handed in, holds at least min(hostSize, 32) bytes.  Returns the block
// that the host would go on to use (null for other formulas).
ApolloParams* CheckConstructor(int32_t formula, const ApolloParams* handedIn, int32_t hostSize) {
  ApolloParams* blockVariable = const_cast<ApolloParams*>(handedIn);
  int32_t sizeVariable = hostSize;
  const size_t held = handedIn == nullptr || hostSize <= 0 ? 0 : hostSize < 32 ? size_t(hostSize) : 32;
  uint8_t untouched[32];
  if (held > 0) std::memcpy(untouched, handedIn, held);

  Check(Constructor(formula, &blockVariable, &sizeVariable), "Constructor answers true");
  Check(held == 0 || std::memcmp(handedIn, untouched, held) == 0, "the block handed in is only read");
  if (formula != ApolloCircles) {
    Check(blockVariable == handedIn && sizeVariable == hostSize, "other formulas leave both variables alone");
    return nullptr;
  }
  Check(blockVariable != nullptr && blockVariable != handedIn, "Apollo Circles gets a block of its own");
  Check(sizeVariable == blockVariable->size, "the size variable is the block's size byte, widened with its sign");
  const size_t wanted = handedIn != nullptr && hostSize > 32 ? size_t(hostSize) : 32;
  Check(__sanitizer_get_allocated_size(blockVariable) == wanted, "the block has the host's size, at least 32");
  const auto* bytes = reinterpret_cast<const uint8_t*>(blockVariable);
  for (size_t i = 32; i < wanted; ++i) Check(bytes[i] == 0, "bytes past the 32nd are zero");

  const ApolloParams expected = handedIn != nullptr ? AdoptedContents(untouched, hostSize) : kNewBlock;
  Check(std::memcmp(blockVariable, &expected, 8) == 0,
        "the header bytes come from the block handed in, as far as its size reaches, or are 1, 1, 32");
  Check(std::memcmp(&blockVariable->radius1, &expected.radius1, 24) == 0,
        "the radii are those the block handed in holds whole, under the version rule, or the defaults");
  return blockVariable;
}

// Counts 3 * levels + 3 at most reach a limit from below: the formulas add at
// most 3 per level, and Apollo Circles starts its descent at 3.
bool LimitNotReached(int64_t levels, int32_t limit) { return 3 * levels + 8 < limit; }

// The count that the literal implementation gives at `limit`, when the
// harness can know it quickly: at limits up to kQuickLimit, by running it;
// above, when its run at kQuickLimit ended below that count (the same path,
// and so the same count, at any larger limit), ended without reaching it
// (then at any limit the count is the limit), or, for Apollo Circles, entered
// again, bit for bit, a gap it had entered before (its descent then repeats
// to the limit, whatever the limit).  Otherwise false.
bool LiteralCount(int32_t formula, double x, double y, int32_t limit, const ApolloParams* block, int32_t& count) {
  if (!NamesFormula(formula)) {
    count = limit;
    return true;
  }
  if (formula == ApolloCircles && block == nullptr) {
    count = limit;
    return true;
  }
  const int32_t runLimit = limit < kQuickLimit ? limit : kQuickLimit;
  int64_t levels = 0;
  bool repeats = false;
  int32_t literal;
  switch (formula) {
    case FourCircles:
      literal = reference::CalcFourCircles(x, y, runLimit);
      levels = reference::FourCirclesLevels(x, y, runLimit);
      break;
    case SierpinskiTriangle:
      literal = reference::CalcSierpinski(x, y, runLimit);
      levels = reference::SierpinskiLevels(x, y, runLimit);
      break;
    default: {
      // Brent's method on the gaps entered, compared bit for bit: the gap
      // entered at the 1st, 2nd, 4th, 8th, ... level is kept, and every
      // other is compared with it.
      Circle kept[3];
      int64_t nextKeep = 1;
      const auto entered = [&](Circle a, Circle b, Circle c) {
        const Circle gap[3] = {a, b, c};
        if (++levels == nextKeep) {
          std::memcpy(kept, gap, sizeof gap);
          nextKeep *= 2;
        } else if (std::memcmp(gap, kept, sizeof gap) == 0) {
          repeats = true;
        }
      };
      literal = reference::CalcApolloCirclesWatched(x, y, runLimit, {block->radius1, block->radius2, block->radius3},
                                                    entered);
      break;
    }
  }
  if (runLimit == limit || literal < runLimit) {
    count = literal;
    return true;
  }
  if (LimitNotReached(levels, runLimit) || repeats) {
    count = limit;
    return true;
  }
  return false;
}

int32_t CheckPoint(int32_t formula, PointRequest& request, const FloatingPointState& state) {
  const ApolloParams* block = formula == ApolloCircles ? request.paramBlock : nullptr;
  int32_t expected;
  if (!LiteralCount(formula, request.pointX, request.pointY, request.maxIterations, block, expected)) {
    // A descent deeper than the quick limit: the harness cannot bound its
    // work at the limit asked for, so it asks at the quick limit.
    request.maxIterations = kQuickLimit;
    Check(LiteralCount(formula, request.pointX, request.pointY, kQuickLimit, block, expected),
          "the literal count at the quick limit is known");
  }

  const PointRequest before = request;
  const ApolloParams blockBefore = block != nullptr ? *block : ApolloParams{};
  const int32_t count = CalcPointFloat(formula, &request);
  Check(std::memcmp(&request, &before, sizeof request) == 0, "the request is only read");
  if (count != expected) {
    std::fprintf(stderr, "formula %d, limit %d, point (%a, %a): count %d, the literal implementation's %d\n", formula,
                 request.maxIterations, request.pointX, request.pointY, count, expected);
    if (block != nullptr) std::fprintf(stderr, "radii %a, %a, %a\n", block->radius1, block->radius2, block->radius3);
    Broken("the count is the literal implementation's");
  }
  Check(count <= request.maxIterations, "the count never exceeds maxIterations");
  if (request.maxIterations <= 0 || !NamesFormula(formula)) {
    Check(count == request.maxIterations, "a limit of 0 or less, or an unnamed formula, gives maxIterations");
  }
  Check(CalcPointFloat(formula, &request) == count, "a second call gives the same count");

  bool stateKept = false;
  Check(CountInState(formula, request, state, stateKept) == count,
        "the count does not depend on the thread's floating-point state");
  Check(stateKept, "the thread's control words and raised flags are as they were");
  if (block != nullptr) Check(std::memcmp(block, &blockBefore, sizeof blockBefore) == 0, "the block is only read");
  return count;
}

// The double `steps` doubles above v in their order (below when negative),
// wrapping past the ends: both zeros count as one place.
double Step(double v, int64_t steps) {
  constexpr uint64_t kSign = uint64_t{1} << 63;
  const uint64_t bits = std::bit_cast<uint64_t>(v);
  const uint64_t key = (bits & kSign) != 0 ? ~bits : bits | kSign;
  const uint64_t moved = key + static_cast<uint64_t>(steps);
  return std::bit_cast<double>((moved & kSign) != 0 ? moved & ~kSign : ~moved);
}

// The last point asked for, with the limit it was asked at (after any
// folding) and its count.
struct LastPoint {
  bool any = false;
  int32_t formula = 0;
  double x = 0.0, y = 0.0;
  int32_t limit = 0, count = 0;
};

int32_t ClampedLimit(int64_t limit) {
  return limit > INT32_MAX ? INT32_MAX : limit < INT32_MIN ? INT32_MIN : static_cast<int32_t>(limit);
}

int32_t ReadLimit(Input& input, const LastPoint& last) {
  const uint8_t mode = input.Read<uint8_t>();
  const int32_t v = input.Read<int32_t>();
  switch (mode % 4) {
    case 0: return v;
    case 1: return ClampedLimit(int64_t{last.limit} + static_cast<int8_t>(v));
    case 2: return ClampedLimit(int64_t{last.count} + static_cast<int8_t>(v));
    default: return 1 + static_cast<int32_t>(static_cast<uint32_t>(v) % 64);
  }
}

// A point of a figure that the literal descent of the last point of `formula`
// entered, `back` levels above the deepest (wrapping over the levels seen):
// for Apollo Circles, under the radii of `block`, by which % 7 a point of the
// rim of one of the gap's three circles or of its inner circle, at the angle
// where * 2 pi / 2^16, or the point where two of the three circles touch; for
// Sierpinski's Triangle, by which % 3 a point of the entered triangle's left
// edge, right edge or base, where / 2^16 of the way along it.  False when
// there is nothing to aim at.
bool RimPoint(int32_t formula, const LastPoint& last, const ApolloParams* block, uint8_t back, uint8_t which,
              uint16_t where, double& x, double& y) {
  constexpr int kRing = 64;
  const int32_t limit = last.limit < kQuickLimit ? last.limit : kQuickLimit;
  const double along = where * 0x1p-16;
  int64_t levels = 0;
  if (formula == ApolloCircles) {
    if (block == nullptr) return false;
    Circle ring[kRing][3];
    reference::CalcApolloCirclesWatched(last.x, last.y, limit, {block->radius1, block->radius2, block->radius3},
                                        [&](Circle a, Circle b, Circle c) {
                                          Circle* gap = ring[levels++ % kRing];
                                          gap[0] = a, gap[1] = b, gap[2] = c;
                                        });
    if (levels == 0) return false;
    const int64_t seen = levels < kRing ? levels : kRing;
    const Circle* gap = ring[(levels - 1 - back % seen) % kRing];
    const int kind = which % 7;
    if (kind >= 4) {
      const reference::Point touch = reference::TangencyPoint(gap[kind - 4], gap[(kind - 3) % 3]);
      x = touch.x, y = touch.y;
      return true;
    }
    const Circle circle = kind == 3 ? reference::InnerTangentCircle(gap[0], gap[1], gap[2]) : gap[kind];
    const double angle = along * 6.283185307179586;
    x = circle.x + circle.radius * std::cos(angle);
    y = circle.y + circle.radius * std::sin(angle);
    return true;
  }
  // The triangles of the descent as the literal implementation enters them.
  struct Triangle {
    double apexX, apexY, width, height;
  } ring[kRing];
  Triangle t{0.0, std::sqrt(3.0), 4.0, std::sqrt(12.0)};
  const auto inside = [&](double ax, double ay, double width, double height) {
    const double dy = last.y - ay;
    return (width * 0.5) / height > std::fabs((last.x - ax) / dy) && dy > -height && dy < 0.0;
  };
  for (int32_t count = 0; count < limit && levels < 1100;) {
    const double h = t.height * 0.5, w = t.width * 0.5;
    if (inside(t.apexX, t.apexY, w, h)) {
      count += 1;
    } else if (inside(t.apexX - t.width * 0.25, t.apexY - h, w, h)) {
      count += 2, t.apexX -= t.width * 0.25, t.apexY -= h;
    } else if (inside(t.apexX + t.width * 0.25, t.apexY - h, w, h)) {
      count += 3, t.apexX += t.width * 0.25, t.apexY -= h;
    } else {
      break;
    }
    t.width = w, t.height = h;
    ring[levels++ % kRing] = t;
  }
  if (levels == 0) return false;
  const int64_t seen = levels < kRing ? levels : kRing;
  const Triangle& e = ring[(levels - 1 - back % seen) % kRing];
  switch (which % 3) {
    case 0: x = e.apexX - along * e.width * 0.5, y = e.apexY - along * e.height; break;
    case 1: x = e.apexX + along * e.width * 0.5, y = e.apexY - along * e.height; break;
    default: x = e.apexX - e.width * 0.5 + along * e.width, y = e.apexY - e.height; break;
  }
  return true;
}

// The blocks the host holds, by slot.
class Slots {
 public:
  ~Slots() {
    for (ApolloParams*& block : blocks_) Free(block);
  }
  ApolloParams*& operator[](int slot) { return blocks_[slot]; }
  static void Free(ApolloParams*& block) {
    Destructor(ApolloCircles, block);
    block = nullptr;
  }

 private:
  ApolloParams* blocks_[kSlots] = {};
};

// A point of a side of a box that the calling thread keeps for Apollo
// Circles' levels: `back` boxes above the deepest of its window, wrapping
// over the window's boxes and the checkpoints' above them; by side % 4 the
// left, right, lower or upper one, where / 0xFFFF of the way along it from
// its lower or left corner, both corners exactly.  False where the thread
// keeps no box.
bool BoxEdgePoint(uint8_t back, uint8_t side, uint16_t where, double& x, double& y) {
  const ThreadState* state = CurrentThreadState();
  if (state == nullptr) return false;
  const auto& path = state->apollo.path;
  const int32_t windowBoxes = path.boxed - path.base;
  const int32_t boxes = windowBoxes + path.checkpointCount;
  if (boxes == 0) return false;
  const int32_t above = back % boxes;
  const take_up::Box& box = above < windowBoxes ? path.BoxOf(path.boxed - 1 - above)
                                                : path.checkpoints[boxes - 1 - above].arrival;
  const auto along = [where](double low, double high) {
    return where == 0xFFFF ? high : low + where * (high - low) / 0xFFFF;
  };
  switch (side % 4) {
    case 0: x = box.xLow, y = along(box.yLow, box.yHigh); break;
    case 1: x = box.xHigh, y = along(box.yLow, box.yHigh); break;
    case 2: x = along(box.xLow, box.xHigh), y = box.yLow; break;
    default: x = along(box.xLow, box.xHigh), y = box.yHigh; break;
  }
  return true;
}

enum Operation { kNew, kAdopt, kFree, kRewrite, kPoint, kNear, kRim, kNudge, kBox, kOperations };

// A point in the default floating-point state, remembered as the last.
void CheckNearPoint(int32_t formula, int32_t limit, double x, double y, const ApolloParams* block,
                    LastPoint& last, LastPoint& lastOfFormula) {
  // For other formulas paramBlock must not be read at all: an address that
  // is not a block's faults if it is.
  PointRequest request = test::Request(x, y, limit,
                                       formula == ApolloCircles ? const_cast<ApolloParams*>(block)
                                                                : reinterpret_cast<ApolloParams*>(uintptr_t{64}),
                                       0xA7);
  const int32_t count = CheckPoint(formula, request, {kMxcsrDefault, kX87Default});
  last = {true, formula, x, y, request.maxIterations, count};
  lastOfFormula = last;
}

void Run(Input& input) {
  Slots slots;
  LastPoint last;
  LastPoint lastOf[3];
  for (int operation = 0; operation < kMostOperations && !input.AtEnd(); ++operation) {
    const int opcode = input.Read<uint8_t>() % kOperations;
    ApolloParams*& block = slots[input.Read<uint8_t>() % kSlots];
    switch (opcode) {
      case kNew: {
        const int32_t formula = input.Read<int32_t>();
        CheckCatalogue(formula);
        ApolloParams* made = CheckConstructor(formula, nullptr, 0);
        if (made != nullptr) {
          Slots::Free(block);
          block = made;
        }
        break;
      }
      case kAdopt: {
        const int32_t formula = input.Read<int32_t>();
        int32_t hostSize = input.Read<int32_t>();
        if (hostSize > kLargestHostSize) hostSize &= kLargestHostSize - 1;
        const uint8_t source = input.Read<uint8_t>();
        uint8_t hostBytes[32];
        input.Copy(hostBytes, sizeof hostBytes);
        const ApolloParams* handedIn = slots[(source >> 1) & 3];
        if (!(source & 1) || handedIn == nullptr) {
          const size_t placed = hostSize <= 0 ? 0 : hostSize < 32 ? size_t(hostSize) : 32;
          uint8_t* at = GuardedPageEnd() - placed;
          std::memcpy(at, hostBytes, placed);
          handedIn = reinterpret_cast<const ApolloParams*>(at);
        }
        ApolloParams* made = CheckConstructor(formula, handedIn, hostSize);
        if (made != nullptr) {
          Slots::Free(block);
          block = made;
        }
        break;
      }
      case kFree: {
        const int32_t formula = input.Read<int32_t>();
        // Any other formula frees nothing: a block it freed would show later
        // as a use after free or a double free.
        if (formula == ApolloCircles) {
          Slots::Free(block);
        } else {
          Destructor(formula, block);
        }
        break;
      }
      case kRewrite: {
        double radii[3];
        input.Copy(radii, sizeof radii);
        if (block != nullptr) std::memcpy(&block->radius1, radii, sizeof radii);
        break;
      }
      case kPoint: {
        const int32_t formula = input.Read<int32_t>();
        PointRequest request;
        std::memset(&request, 0xA7, sizeof request);
        request.maxIterations = input.Read<int32_t>();
        request.pointX = input.Read<double>();
        request.pointY = input.Read<double>();
        // The reserved upper half of MXCSR must stay zero: loading it faults.
        const FloatingPointState state{input.Read<uint32_t>() & 0xFFFF, input.Read<uint16_t>()};
        // For other formulas paramBlock must not be read at all: an address
        // in the unmapped first page faults if it is.
        request.paramBlock = formula == ApolloCircles ? block : reinterpret_cast<ApolloParams*>(uintptr_t{64});
        CheckCatalogue(formula);
        const int32_t count = CheckPoint(formula, request, state);
        last = {true, formula, request.pointX, request.pointY, request.maxIterations, count};
        if (NamesFormula(formula)) lastOf[formula] = last;
        break;
      }
      case kNear: {
        const int32_t formula = input.Read<uint8_t>() % 3;
        const int32_t limit = ReadLimit(input, last);
        const int64_t dx = input.Read<int8_t>(), dy = input.Read<int8_t>();
        const int64_t scale = int64_t{1} << (input.Read<uint8_t>() % 56);
        CheckNearPoint(formula, limit, Step(last.x, dx * scale), Step(last.y, dy * scale), block, last,
                       lastOf[formula]);
        break;
      }
      case kRim: {
        const int32_t formula = input.Read<uint8_t>() & 1 ? ApolloCircles : SierpinskiTriangle;
        const uint8_t back = input.Read<uint8_t>(), which = input.Read<uint8_t>();
        const uint16_t where = input.Read<uint16_t>();
        const int64_t dx = input.Read<int8_t>(), dy = input.Read<int8_t>();
        const int32_t limit = ReadLimit(input, lastOf[formula]);
        double x, y;
        if (lastOf[formula].any && RimPoint(formula, lastOf[formula], block, back, which, where, x, y)) {
          CheckNearPoint(formula, limit, Step(x, dx), Step(y, dy), block, last, lastOf[formula]);
        }
        break;
      }
      case kBox: {
        const uint8_t back = input.Read<uint8_t>(), side = input.Read<uint8_t>();
        const uint16_t where = input.Read<uint16_t>();
        const int64_t dx = input.Read<int8_t>(), dy = input.Read<int8_t>();
        const int32_t limit = ReadLimit(input, lastOf[ApolloCircles]);
        double x, y;
        if (BoxEdgePoint(back, side, where, x, y)) {
          CheckNearPoint(ApolloCircles, limit, Step(x, dx), Step(y, dy), block, last, lastOf[ApolloCircles]);
        }
        break;
      }
      case kNudge: {
        int8_t steps[3];
        input.Copy(steps, sizeof steps);
        const int64_t scale = int64_t{1} << (input.Read<uint8_t>() % 56);
        if (block != nullptr) {
          block->radius1 = Step(block->radius1, steps[0] * scale);
          block->radius2 = Step(block->radius2, steps[1] * scale);
          block->radius3 = Step(block->radius3, steps[2] * scale);
        }
        break;
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input input(data, size);
  Run(input);
  return 0;
}
