// What a broken host can hand in: special coordinates, every kind of limit,
// degenerate radii, any host size and any header bytes.  Every call answers,
// without a trap, within the limit; adoption reads only the 32 bytes of the
// host's block, which sits between pages that fault on any access, and writes
// only inside the block it allocates (the native build's address sanitizer
// watches the heap; on Windows the C runtime checks its heap afterwards).
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <climits>
#include <cstring>
#include <vector>


#include "allocated_bytes.h"
#include "guarded_page.h"
#include "host_inputs.h"
#include "special_values.h"

namespace tessellum::test {
namespace {

constexpr double kSpecialCoordinates[] = {0.0, -0.0, kInf, -kInf, kNaN, kSubnormal, -kSubnormal, 1e308, -1e308};

constexpr int32_t kLimits[] = {INT32_MIN, INT32_MIN + 1, -2, -1, 0, 1, 2, 3, 4, 5, 6, 1000,
                               INT32_MAX - 3, INT32_MAX - 2, INT32_MAX - 1, INT32_MAX};

void ExpectCountsWithinEveryLimit(int32_t formula, ApolloParams* block, const char* what) {
  for (double x : kSpecialCoordinates) {
    for (double y : kSpecialCoordinates) {
      for (int32_t limit : kLimits) {
        const PointRequest request = Request(x, y, limit, block);
        const int32_t count = Module().CalcPointFloat(formula, &request);
        if (limit <= 0) {
          EXPECT_EQ(count, limit) << what << " (" << x << ", " << y << ")";
        } else {
          EXPECT_LE(count, limit) << what << " (" << x << ", " << y << ")";
          EXPECT_GE(count, 0) << what << " (" << x << ", " << y << ")";
        }
      }
    }
  }
}

TEST(HostileInputs, SpecialCoordinatesWithEveryKindOfLimit) {
  ExpectCountsWithinEveryLimit(FourCircles, nullptr, "Four Circles");
  ExpectCountsWithinEveryLimit(SierpinskiTriangle, nullptr, "Sierpinski");
  const std::array<double, 3> radiiSets[] = {
      {0.945, 0.625, 0.375},  {0.0, 0.625, 0.375},    {0.945, 0.0, 0.375},    {0.945, 0.625, 0.0},
      {0.0, 0.0, 0.0},        {-0.0, 0.625, 0.375},   {-0.945, 0.625, 0.375}, {0.945, -0.625, 0.375},
      {-1.0, -1.0, -1.0},     {kInf, 1.0, 1.0},       {1.0, kInf, 1.0},       {kInf, kInf, kInf},
      {-kInf, 1.0, 1.0},      {kNaN, 1.0, 1.0},       {1.0, 1.0, kNaN},       {1e12, 1.0, 1.0},
      {1.0, 1e12, 1.0},       {1.0, 1.0, 1e12},       {1e-12, 1.0, 1.0},      {1e12, 1.0, 1e-12},
      {1e308, 1e308, 1e308},  {kSubnormal, kSubnormal, kSubnormal},
  };
  for (const auto& radii : radiiSets) {
    const ParameterBlock block(radii[0], radii[1], radii[2]);
    ASSERT_NE(block.get(), nullptr);
    const std::string what = "Apollo Circles, radii " + std::to_string(radii[0]) + " " + std::to_string(radii[1]) +
                             " " + std::to_string(radii[2]);
    ExpectCountsWithinEveryLimit(ApolloCircles, block.get(), what.c_str());
  }
}

// Radii far apart in size: the descent's inner circle rounds to the circle it
// replaces, or its centre flips between neighbouring doubles, so the descent
// would repeat a gap, or two or three in turn, bit for bit until the count
// reached the limit: 2^31 levels at the largest limit, minutes.  It must see
// that and answer the limit at once.  With a small limit the same descent
// counts as it does step by step.
TEST(HostileInputs, DescentThatRepeatsItselfAnswersTheLimitAtOnce) {
  struct Case {
    double radius1, radius2, radius3;
    double x, y;
  };
  const Case cases[] = {
      {7.105427410540561e-15, 1.000243187608259, 4.966907486601839e-91, 0.0, 0.0},
      {0.945, 10.0, 1e-134, 0.0, -4e-9},
      {6.5452837511539393e-15, 1.9844303655390421e-68, 2.1288799628819572, 0.0, -8.8817841970012523e-16},
      {3.2467415262563273e+89, 2.9468442494259637e+90, 4.1550614484686394e+33, 1.8785844675468702e+33,
       -9.5248794966374797e+80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.radius1 << " " << c.radius2 << " " << c.radius3);
    const ParameterBlock block(c.radius1, c.radius2, c.radius3);
    ASSERT_NE(block.get(), nullptr);
    PointRequest request = Request(c.x, c.y, INT32_MAX, block.get());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Module().CalcPointFloat(ApolloCircles, &request), INT32_MAX);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    request.maxIterations = 1000;
    EXPECT_EQ(Module().CalcPointFloat(ApolloCircles, &request), 1000);
  }
}

// A host block on a read-only page between two pages that fault on any
// access, at the end of its page or at its start: reading one byte past it or
// before it, or writing into it, ends the test program.  Of the contents, the
// first `bytes` are placed (all 32 unless told).
class GuardedHostBlock {
 public:
  GuardedHostBlock(const ApolloParams& contents, bool atPageEnd, size_t bytes = sizeof(ApolloParams)) {
    block_ = reinterpret_cast<ApolloParams*>(atPageEnd ? page_.end() - bytes : page_.begin());
    if (page_.usable()) std::memcpy(block_, &contents, bytes);
    page_.MakeReadOnly();
  }
  ApolloParams* get() const { return block_; }

 private:
  GuardedPage page_;
  ApolloParams* block_;
};

// What the adopted block holds, as Constructor documents it: each field of the
// host's block that lies wholly within the host size (header and padding bytes
// one by one, radii whole), a new block's value for every other field, and
// then the version rule.
ApolloParams AdoptedContents(const ApolloParams& contents, int32_t hostSize) {
  const int64_t held = hostSize;
  ApolloParams expected{1, 1, 32, {}, kDefaultRadius1, kDefaultRadius2, kDefaultRadius3};
  for (int64_t i = 0; i < 8 && i < held; ++i) {
    reinterpret_cast<uint8_t*>(&expected)[i] = reinterpret_cast<const uint8_t*>(&contents)[i];
  }
  if (held >= 16) expected.radius1 = contents.radius1;
  if (held >= 24) expected.radius2 = contents.radius2;
  if (held >= 32) expected.radius3 = contents.radius3;
  if (expected.version > 1) {
    expected.radius1 = kDefaultRadius1;
    expected.radius2 = kDefaultRadius2;
    expected.radius3 = kDefaultRadius3;
  }
  return expected;
}

// Adopts a guarded block with the given host size and checks the copy.  Of
// the contents, as many bytes are placed as `placed` says: for a host size
// below 32, placing only that many puts the fault just past what the host
// says it holds.
void ExpectAdoption(const ApolloParams& contents, int32_t hostSize, size_t placed = sizeof(ApolloParams)) {
  const ApolloParams expected = AdoptedContents(contents, hostSize);
  for (bool atPageEnd : {true, false}) {
    // Constructor is called as it is: a short host block may sit at any
    // address, where no reference to it may be formed.
    const GuardedHostBlock hostBlock(contents, atPageEnd, placed);
    ApolloParams* variable = hostBlock.get();
    int32_t size = hostSize;
    ASSERT_TRUE(Module().Constructor(ApolloCircles, &variable, &size));
    ASSERT_NE(variable, nullptr) << "host size " << hostSize;
    ASSERT_NE(variable, hostBlock.get());
    EXPECT_GE(AllocatedBytes(variable), hostSize > 32 ? size_t(hostSize) : 32u) << "host size " << hostSize;
    EXPECT_EQ(std::memcmp(variable, &expected, 32), 0) << "host size " << hostSize;
    EXPECT_EQ(size, int32_t{expected.size}) << "host size " << hostSize;
    Module().Destructor(ApolloCircles, variable);
  }
}

TEST(HostileInputs, AdoptionWithEveryHostSizeUpTo127) {
  std::vector<int32_t> sizes = {INT32_MIN, INT32_MIN + 1, INT32_MIN + 65536, -16777216, -65536, -65535, -32769, -32768,
                                -4097,     -4096,        -1000};
  for (int32_t size = -512; size <= 127; ++size) sizes.push_back(size);
  const ApolloParams contents = HostBlock(0x77, 1, 32, 0xE5);
  for (int32_t size : sizes) ExpectAdoption(contents, size);
#if defined(_WIN32)
  EXPECT_EQ(_heapchk(), _HEAPOK);
#endif
}

// A host block that ends where the host size says, against a page that faults
// on any access: Constructor reads no byte past it, and keeps what it holds.
TEST(HostileInputs, ShortHostBlockIsReadOnlyUpToItsSize) {
  for (uint8_t version : {1, 2}) {
    const ApolloParams contents = HostBlock(0x77, version, 90, 0xE5);
    for (int32_t size = -1; size <= 32; ++size) ExpectAdoption(contents, size, size < 0 ? 0 : size_t(size));
  }
#if defined(_WIN32)
  EXPECT_EQ(_heapchk(), _HEAPOK);
#endif
}

TEST(HostileInputs, AdoptionWithEveryHeaderByte) {
  for (int value = 0; value < 256; ++value) {
    const auto byte = static_cast<uint8_t>(value);
    const ApolloParams contents = HostBlock(byte, byte, static_cast<uint8_t>(255 - value), byte);
    for (int32_t size : {INT32_MIN, -1, 0, 31, 32, 33, 127}) ExpectAdoption(contents, size);
  }
#if defined(_WIN32)
  EXPECT_EQ(_heapchk(), _HEAPOK);
#endif
}

}  // namespace
}  // namespace tessellum::test
