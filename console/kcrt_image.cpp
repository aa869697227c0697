// The facade's image routine.
#include "kcrt.hpp"

namespace kcrt {

void ClearImage(c_types::TConsoleImageRec& Img) {
    // The shown rows only, always in attribute 7 (the screen writer's
    // ImageClear clears all 50 rows in the current attribute).
    for (int y = 0; y < 25; ++y)
        for (c_types::TCharInfo& cell : Img.Data[y]) cell = {7, ' '};
}

}  // namespace kcrt
