// Making and freeing Apollo Circles parameter blocks on the module's own heap.
#pragma once

#include <cstdint>

#include "host_records.h"

namespace tessellum {

// Stores a new block into *blockVariable and its size byte, sign-extended,
// into *sizeVariable: a copy of the host's block when *blockVariable names one,
// else a block with the default radii.  See Constructor.
void MakeApolloParams(ApolloParams** blockVariable, int32_t* sizeVariable);

// Frees a block that MakeApolloParams made; null frees nothing.
void FreeApolloParams(ApolloParams* block);

}  // namespace tessellum
