# Flags for the project's own targets only: GoogleTest and other third-party
# code build with their own settings.

set(TESSAR_WARNINGS -Wall -Wextra)
if(TESSAR_WERROR)
  list(APPEND TESSAR_WARNINGS -Werror)
endif()

# Every object is split into sections so the release link can drop what the
# program never calls.
add_compile_options(-ffunction-sections -fdata-sections)

if(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
  # 64-bit file offsets on the 32-bit target; unwind tables keep the run-time
  # error backtrace working there.
  add_compile_definitions(_FILE_OFFSET_BITS=64)
  add_compile_options(-funwind-tables)
endif()

if(TESSAR_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

if(TESSAR_FUZZ)
  # Coverage for the fuzzers in every library; the sanitizers come with
  # TESSAR_SANITIZE, which the fuzz build turns on.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

function(tessar_own_target target)
  target_compile_options(${target} PRIVATE ${TESSAR_WARNINGS})
endfunction()

# A layer is every .cpp of its folder, compiled into tessar_<name>.
function(tessar_layer name deps)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${name}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  add_library(tessar_${name} STATIC ${sources})
  tessar_own_target(tessar_${name})
  target_include_directories(tessar_${name} PUBLIC ${CMAKE_SOURCE_DIR}/${name})
  if(deps)
    target_link_libraries(tessar_${name} PUBLIC ${deps})
  endif()
endfunction()
