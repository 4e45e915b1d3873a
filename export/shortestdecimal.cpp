#include "export/shortestdecimal.h"

// fmt's Dragonbox compiled here from its headers alone, inside a namespace of
// this program's (so that nothing clashes with a shared libfmt another
// library may bring), with the full table of cached powers of ten (10 KB):
// the shortest digits of the CSV's exact texts and of the workbook's numbers.
// libfmt is built with the compressed table, which recovers most powers with
// two more 128-bit products and a few branches: on bench_fixed's values its
// to_decimal takes 12.6 ns a value, this one 9.3. The digits are the same.
#define FMT_BEGIN_NAMESPACE                                                                                            \
    namespace vorun {                                                                                                  \
    namespace ownfmt {                                                                                                 \
    namespace fmt {                                                                                                    \
    inline namespace v9 {
#define FMT_END_NAMESPACE                                                                                              \
    }                                                                                                                  \
    }                                                                                                                  \
    }                                                                                                                  \
    }
#define FMT_HEADER_ONLY 1
#define FMT_USE_FULL_CACHE_DRAGONBOX 1
// The headers' own assertion names ::fmt, which is not there; they are off in
// a release build anyway.
#define FMT_ASSERT(condition, message) static_cast<void>(0)
#include <fmt/format.h>

namespace vorun {

ShortestDecimal shortestDecimal(double v)
{
    const auto decimal = ownfmt::fmt::detail::dragonbox::to_decimal(v);
    return {decimal.significand, decimal.exponent};
}

} // namespace vorun
