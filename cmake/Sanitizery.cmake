# ZIMBREL_SANITIZE=ON builds everything with AddressSanitizer and UndefinedBehaviorSanitizer.
option(ZIMBREL_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(ZIMBREL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
# ZIMBREL_FUZZ=ON (clang only) instruments everything for libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer; the fuzz targets of tests/fuzz then link libFuzzer's own main.
option(ZIMBREL_FUZZ "Build the libFuzzer targets (clang)" OFF)
if(ZIMBREL_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
# ZIMBREL_TSAN=ON builds everything with ThreadSanitizer.
option(ZIMBREL_TSAN "Build with ThreadSanitizer" OFF)
if(ZIMBREL_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
