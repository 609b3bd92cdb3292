# Warnings for every target of the project.
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor)
option(ZIMBREL_WERROR "Treat warnings as errors" OFF)
if(ZIMBREL_WERROR)
  add_compile_options(-Werror)
endif()
