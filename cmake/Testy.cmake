include(GoogleTest)

# zimbrel_testy(NAME LIB src...): one GoogleTest binary for a folder's unit tests, linked to LIB
# and to the test kit (tests/wspolne). Every test it holds carries the CTest label of its folder,
# relative to the source tree ("engine", "tests/silnik"), so a run can pick tests by where they
# live: ctest -L '^engine$'.
function(zimbrel_testy nazwa biblioteka)
  add_executable(${nazwa} ${ARGN})
  target_link_libraries(${nazwa} PRIVATE
    ${biblioteka} zimbrel_testy_wspolne GTest::gtest GTest::gtest_main)
  target_compile_definitions(${nazwa} PRIVATE
    ZIMBREL_ZRODLA="${CMAKE_SOURCE_DIR}" ZIMBREL_BUDOWA="${CMAKE_BINARY_DIR}"
    ZIMBREL_KLUCZ_DEWELOPERSKI="${ZIMBREL_KLUCZ_DEWELOPERSKI}")
  file(RELATIVE_PATH folder "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  gtest_discover_tests(${nazwa} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 LABELS "${folder}")
endfunction()
