#pragma once
// The images under ":/res/" live in a static library, whose resource
// registration the linker would drop unless something calls it.

namespace vorun {
void initResources();
}
