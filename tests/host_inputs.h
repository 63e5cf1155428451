// What the contract tests hand the module as a host would: point requests
// (point_requests.h), host blocks to be adopted, and parameter blocks that the
// module makes and that are given back when the test is done with them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "module_under_test.h"
#include "point_requests.h"

namespace tessellum::test {

// A host's block, every byte given: the version and size bytes as the host
// writes them (above 127 they are negative to the module), the same padding
// byte five times, and the radii.
inline ApolloParams HostBlock(uint8_t tag, uint8_t version, uint8_t size, uint8_t padding, double radius1 = 1.0,
                              double radius2 = 0.5, double radius3 = 0.25) {
  ApolloParams block;
  block.tag = tag;
  std::memcpy(&block.version, &version, 1);
  std::memcpy(&block.size, &size, 1);
  std::memset(block.padding, padding, sizeof block.padding);
  block.radius1 = radius1;
  block.radius2 = radius2;
  block.radius3 = radius3;
  return block;
}

// A block made by Constructor for Apollo Circles and given back to Destructor
// when it goes: new with the default radii, or adopted from a host's block.
// Constructor must answer true either way.
class ParameterBlock {
 public:
  explicit ParameterBlock(const host::PluginModule& module = Module()) : module_(module) { Make(); }

  // Adopted from a host block of the current layout with these radii.
  ParameterBlock(double radius1, double radius2, double radius3, const host::PluginModule& module = Module())
      : ParameterBlock(HostBlock(1, 1, 32, 0, radius1, radius2, radius3), 32, module) {}

  // Adopted from `hostBlock`, which the host says holds `hostSize` bytes.
  ParameterBlock(const ApolloParams& hostBlock, int32_t hostSize, const host::PluginModule& module = Module())
      : module_(module), block_(const_cast<ApolloParams*>(&hostBlock)), size_(hostSize) {
    Make();
  }

  ~ParameterBlock() { module_.Destructor(ApolloCircles, block_); }
  ParameterBlock(const ParameterBlock&) = delete;
  ParameterBlock& operator=(const ParameterBlock&) = delete;

  // The block, null if the module could not allocate it.
  ApolloParams* get() const { return block_; }
  // What Constructor stored into the size variable.
  int32_t size() const { return size_; }

 private:
  void Make() { EXPECT_TRUE(module_.Constructor(ApolloCircles, &block_, &size_)); }

  const host::PluginModule& module_;
  ApolloParams* block_ = nullptr;
  int32_t size_ = 0;
};

}  // namespace tessellum::test
