// The name the rest of the system knows the screen writer by.
#pragma once

#include "c_output_linux.hpp"

namespace c_output {

class TOutput final : public c_output_linux::TOutputLinux {
public:
    using c_output_linux::TOutputLinux::TOutputLinux;
};

}  // namespace c_output
