// The facade's image routine.
#include "kcrt.hpp"

namespace kcrt {

void ClearImage(c_types::TConsoleImageRec& Img) {
    // The shown rows only, always in attribute 7 (the screen writer's
    // ImageClear clears every row in the current attribute).
    for (int y = 0; y < c_types::kShownRows; ++y)
        for (c_types::TCharInfo& cell : Img.Data[y]) cell = {7, ' '};
}

}  // namespace kcrt
