#include "c_output.hpp"

namespace c_output {

// TOutput adds nothing to the writer; this source keeps the unit's pair of
// files and checks the header on its own.

}  // namespace c_output
