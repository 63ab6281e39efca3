/** @file mk_maths.cpp The engine's maths library. */
#include "engine/core/mk_maths.h"

#include <cmath>

MKMatrix MKIdentityMatrix = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

float MKSSqrt(float x) { return x > 0.0f ? std::sqrt(x) : 0.0f; }
float MKSRSqrt(float x) { return x > 0.0f ? 1.0f / std::sqrt(x) : 0.0f; }
