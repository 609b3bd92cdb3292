# Warnings for every target of the project.
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor)
option(ZIMBREL_WERROR "Treat warnings as errors" OFF)
if(ZIMBREL_WERROR)
  add_compile_options(-Werror)
endif()
# GCC 12 reports -Wrestrict falsely inside std::string concatenation (GCC bug 105329).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-restrict)
endif()
# Clang checks the locks' annotations (shared/zamek.h): a guarded field touched without its lock
# is an error.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_compile_options(-Wthread-safety -Werror=thread-safety)
endif()
