// TInput adds nothing to the reader; its header carries the unit.
#include "c_input.hpp"
