# zimbrel_fuzz(NAME LIB source...): a fuzz target whose sources define LLVMFuzzerTestOneInput,
# linked to LIB.
#
# With ZIMBREL_FUZZ (clang) it is the libFuzzer executable fuzz_NAME; scripts/fuzz runs it.
# Otherwise it is korpus_NAME, the same function behind a plain main that feeds it files, and
# CTest runs it as fuzz_korpus_NAME over the seeds (tests/fuzz/korpus/NAME) and the fixed crash
# regressions (tests/fuzz/regresje/NAME). Inputs of faults not yet fixed (tests/fuzz/otwarte/NAME)
# get the disabled test fuzz_otwarte_NAME, to be enabled by moving them into regresje once fixed.
if(ZIMBREL_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "ZIMBREL_FUZZ needs clang (libFuzzer): configure with "
    "-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++, as scripts/fuzz does")
endif()

function(zimbrel_fuzz nazwa biblioteka)
  set(katalog "${CMAKE_SOURCE_DIR}/tests/fuzz")
  if(ZIMBREL_FUZZ)
    add_executable(fuzz_${nazwa} ${ARGN})
    target_link_libraries(fuzz_${nazwa} PRIVATE ${biblioteka})
    target_link_options(fuzz_${nazwa} PRIVATE -fsanitize=fuzzer)
    return()
  endif()
  add_executable(korpus_${nazwa} ${ARGN} "${katalog}/korpus_main.cpp")
  target_link_libraries(korpus_${nazwa} PRIVATE ${biblioteka})
  add_test(NAME fuzz_korpus_${nazwa}
    COMMAND korpus_${nazwa} "${katalog}/korpus/${nazwa}" "${katalog}/regresje/${nazwa}")
  if(IS_DIRECTORY "${katalog}/otwarte/${nazwa}")
    add_test(NAME fuzz_otwarte_${nazwa} COMMAND korpus_${nazwa} "${katalog}/otwarte/${nazwa}")
    set_tests_properties(fuzz_otwarte_${nazwa} PROPERTIES DISABLED TRUE)
  endif()
endfunction()
