include(GoogleTest)

# zimbrel_testy(NAME LIB src...): one GoogleTest binary for a folder's unit tests, linked to LIB
# and to the test kit (tests/wspolne).
function(zimbrel_testy nazwa biblioteka)
  add_executable(${nazwa} ${ARGN})
  target_link_libraries(${nazwa} PRIVATE
    ${biblioteka} zimbrel_testy_wspolne GTest::gtest GTest::gtest_main)
  target_compile_definitions(${nazwa} PRIVATE
    ZIMBREL_ZRODLA="${CMAKE_SOURCE_DIR}" ZIMBREL_BUDOWA="${CMAKE_BINARY_DIR}"
    ZIMBREL_KLUCZ_DEWELOPERSKI="${ZIMBREL_KLUCZ_DEWELOPERSKI}")
  gtest_discover_tests(${nazwa} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
