// Transcendental functions of NUMBERs, to NUMBER's 38 significant digits.
#pragma once

#include "platform/oda/drivers/embedded/values/EmbeddedDecimal.h"

namespace oda::embedded {

enum class DecFn { Exp, Ln, Log, Power, Sin, Cos, Tan, Asin, Acos, Atan, Atan2, Sinh, Cosh, Tanh };

// f(a) or f(a, b) (LOG(a, b), POWER(a, b), ATAN2(a, b)), computed far wider than a NUMBER and
// rounded once, so that exact answers come out exact (LOG(2, 8) is 3). Returns 0 or Oracle's error:
// 1428 when an argument is outside the function's domain (*badArg tells which: 0 for a, 1 for b),
// 1426 when the result is beyond NUMBER's range. A result too small for NUMBER is 0.
int DecMath(DecFn f, const dec::Decimal &a, const dec::Decimal &b, dec::Decimal &out, int *badArg = nullptr);

// The square root, correctly rounded to 38 digits; false for a negative a.
bool DecSqrt(dec::Decimal a, dec::Decimal &out);

} // namespace oda::embedded
