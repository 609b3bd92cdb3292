# Build settings: the release verification key and the built-in server address.
set(ZIMBREL_KLUCZ_WYDANIA "" CACHE STRING
  "Release verification key: 128 lowercase hex characters, X then Y of a P-256 public key")
set(ZIMBREL_ADRES "https://zimbrel.pl/aktualizacje/" CACHE STRING
  "Built-in update server base address (absolute https, ending in /aktualizacje/)")
set(ZIMBREL_GENEROWANE "${CMAKE_BINARY_DIR}/generowane")
set(ZIMBREL_KLUCZ_DEWELOPERSKI "")

if(NOT ZIMBREL_ADRES MATCHES "^https://[A-Za-z0-9.-]+(:[0-9]+)?/([^ ?#]*/)?aktualizacje/$")
  message(FATAL_ERROR "ZIMBREL_ADRES must be an absolute https address ending in \"/aktualizacje/\", "
    "for example https://example.com/aktualizacje/; it is \"${ZIMBREL_ADRES}\"")
endif()

if(ZIMBREL_KLUCZ_WYDANIA STREQUAL "")
  # A development key pair made inside the build folder; its private half never leaves it.
  find_program(ZIMBREL_OPENSSL openssl REQUIRED)
  set(ZIMBREL_KLUCZ_DEWELOPERSKI "${CMAKE_BINARY_DIR}/klucz-deweloperski.pem")
  if(NOT EXISTS "${ZIMBREL_KLUCZ_DEWELOPERSKI}")
    execute_process(
      COMMAND "${ZIMBREL_OPENSSL}" genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256
              -out "${ZIMBREL_KLUCZ_DEWELOPERSKI}"
      RESULT_VARIABLE wynik ERROR_VARIABLE blad)
    if(NOT wynik EQUAL 0)
      message(FATAL_ERROR "could not create the development release key: ${blad}")
    endif()
    file(CHMOD "${ZIMBREL_KLUCZ_DEWELOPERSKI}" PERMISSIONS OWNER_READ OWNER_WRITE)
  endif()
  execute_process(
    COMMAND "${ZIMBREL_OPENSSL}" pkey -in "${ZIMBREL_KLUCZ_DEWELOPERSKI}" -pubout -outform DER
            -out "${CMAKE_BINARY_DIR}/klucz-deweloperski.der"
    RESULT_VARIABLE wynik ERROR_VARIABLE blad)
  if(NOT wynik EQUAL 0)
    message(FATAL_ERROR "could not read the development release key: ${blad}")
  endif()
  file(READ "${CMAKE_BINARY_DIR}/klucz-deweloperski.der" der HEX)
  string(LENGTH "${der}" dlugosc)
  math(EXPR od "${dlugosc} - 128")
  string(SUBSTRING "${der}" ${od} 128 ZIMBREL_KLUCZ_UZYTY)
  message(WARNING "ZIMBREL_KLUCZ_WYDANIA is not set: this build trusts only releases signed with "
    "the development key ${ZIMBREL_KLUCZ_DEWELOPERSKI}, made on this machine.")
else()
  if(NOT ZIMBREL_KLUCZ_WYDANIA MATCHES "^[0-9a-f]+$")
    message(FATAL_ERROR "ZIMBREL_KLUCZ_WYDANIA must be lowercase hexadecimal (0-9, a-f)")
  endif()
  string(LENGTH "${ZIMBREL_KLUCZ_WYDANIA}" dlugosc)
  if(NOT dlugosc EQUAL 128)
    message(FATAL_ERROR "ZIMBREL_KLUCZ_WYDANIA must have 128 hexadecimal characters, it has ${dlugosc}")
  endif()
  # The key must be a point of the curve, or the build would refuse every release.
  find_program(ZIMBREL_OPENSSL openssl REQUIRED)
  find_program(ZIMBREL_PYTHON python3 REQUIRED)
  set(der "${CMAKE_BINARY_DIR}/klucz-wydania.der")
  execute_process(
    COMMAND "${ZIMBREL_PYTHON}" -c
            "import sys, binascii; sys.stdout.buffer.write(binascii.unhexlify(sys.argv[1]))"
            "3059301306072a8648ce3d020106082a8648ce3d03010703420004${ZIMBREL_KLUCZ_WYDANIA}"
    OUTPUT_FILE "${der}" RESULT_VARIABLE wynik)
  if(wynik EQUAL 0)
    execute_process(
      COMMAND "${ZIMBREL_OPENSSL}" pkey -pubin -inform DER -in "${der}" -pubcheck -noout
      RESULT_VARIABLE wynik OUTPUT_QUIET ERROR_QUIET)
  endif()
  file(REMOVE "${der}")
  if(NOT wynik EQUAL 0)
    message(FATAL_ERROR "ZIMBREL_KLUCZ_WYDANIA is not a P-256 public key: its X and Y name no "
      "point of the curve, so the build would refuse every release. Give the 128 hexadecimal "
      "characters after 04 of the key's uncompressed form (openssl pkey -pubout -outform DER: "
      "the last 64 bytes).")
  endif()
  set(ZIMBREL_KLUCZ_UZYTY "${ZIMBREL_KLUCZ_WYDANIA}")
endif()

configure_file("${CMAKE_SOURCE_DIR}/cmake/ustawienia_budowy.h.in"
  "${ZIMBREL_GENEROWANE}/ustawienia_budowy.h" @ONLY)
# The key again as a file, which the start program also carries in a section of its own, so that
# the publishing tool can tell which key a start program trusts.
file(CONFIGURE OUTPUT "${ZIMBREL_GENEROWANE}/klucz-wydania.txt" CONTENT "${ZIMBREL_KLUCZ_UZYTY}")
set(ZIMBREL_ZASOBY "${CMAKE_BINARY_DIR}/zasoby" CACHE PATH "Folder with the fetched typefaces")
# A typeface fetched into it after this step configures the build again, so that the
# executables carrying the typefaces depend on it and are linked anew.
file(MAKE_DIRECTORY "${ZIMBREL_ZASOBY}")
set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  "${ZIMBREL_ZASOBY}")
