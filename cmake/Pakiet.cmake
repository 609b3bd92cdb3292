# The start program's assets travel inside its own executable, in named ELF sections:
#
#   section              contents
#   .zimbrel.tlo         background picture, JPEG 1600×1000 (resources/tlo.jpg)
#   .zimbrel.ozdobne     decorative typeface (ChakraPetch_700Bold.ttf from ZIMBREL_ZASOBY)
#   .zimbrel.zwykle      body typeface (Sarabun_600SemiBold.ttf from ZIMBREL_ZASOBY)
#   .zimbrel.info_plist  the application property list
#   .zimbrel.klucz       the release key it trusts, 128 hexadecimal characters (for the publisher)
#
# This file is the one place that names them: zimbrel_ui reads them through the compile
# definitions below. A typeface missing from ZIMBREL_ZASOBY is simply left out, and the program
# falls back to the bold system font.
#
# Included from the project, it defines zimbrel_sekcje() and zimbrel_pakiet(). Run as a script
# (cmake -P) with PLIK, OBJCOPY and SEKCJE (section=file pairs joined by "|"), it writes the
# sections whose files exist into PLIK.

set(ZIMBREL_SEKCJA_TLO ".zimbrel.tlo")
set(ZIMBREL_SEKCJA_OZDOBNE ".zimbrel.ozdobne")
set(ZIMBREL_SEKCJA_ZWYKLE ".zimbrel.zwykle")
set(ZIMBREL_SEKCJA_PLIST ".zimbrel.info_plist")
set(ZIMBREL_SEKCJA_KLUCZ ".zimbrel.klucz")

if(CMAKE_SCRIPT_MODE_FILE)
  set(argumenty)
  string(REPLACE "|" ";" pary "${SEKCJE}")
  foreach(para IN LISTS pary)
    string(FIND "${para}" "=" rowna)
    string(SUBSTRING "${para}" 0 ${rowna} sekcja)
    math(EXPR od "${rowna} + 1")
    string(SUBSTRING "${para}" ${od} -1 plik)
    # Replace a section left by an earlier run, add it only when its file has bytes.
    list(APPEND argumenty --remove-section "${sekcja}")
    if(EXISTS "${plik}" AND NOT IS_DIRECTORY "${plik}")
      file(SIZE "${plik}" rozmiar)
      if(rozmiar GREATER 0)
        list(APPEND argumenty --add-section "${sekcja}=${plik}"
          --set-section-flags "${sekcja}=readonly,contents")
      endif()
    endif()
  endforeach()
  execute_process(COMMAND "${OBJCOPY}" ${argumenty} "${PLIK}" RESULT_VARIABLE wynik)
  if(NOT wynik EQUAL 0)
    message(FATAL_ERROR "objcopy could not write the asset sections into ${PLIK}")
  endif()
  return()
endif()

set(ZIMBREL_PAKIET_SKRYPT "${CMAKE_CURRENT_LIST_FILE}")
set(ZIMBREL_PLIST_WZOR "${CMAKE_SOURCE_DIR}/resources/Info.plist.in")
set(ZIMBREL_IKONA "${CMAKE_SOURCE_DIR}/resources/Zimbrel.icns")

# The property list of the bundle NAZWA (its CFBundleExecutable), made at configure time.
function(zimbrel_plist nazwa wynik)
  set(ZIMBREL_PLIK_WYKONYWALNY "${nazwa}")
  set(plik "${CMAKE_BINARY_DIR}/plist/${nazwa}.Info.plist")
  configure_file("${ZIMBREL_PLIST_WZOR}" "${plik}" @ONLY)
  set(${wynik} "${plik}" PARENT_SCOPE)
endfunction()

# zimbrel_sekcje(TARGET [NAZWA]): after every link of TARGET, writes the asset sections into its
# executable; the property list is the one of bundle NAZWA (default: the target's name).
function(zimbrel_sekcje cel)
  set(nazwa "${cel}")
  if(ARGC GREATER 1)
    set(nazwa "${ARGV1}")
  endif()
  zimbrel_plist("${nazwa}" plist)
  set(pliki
    "${ZIMBREL_SEKCJA_TLO}=${CMAKE_SOURCE_DIR}/resources/tlo.jpg"
    "${ZIMBREL_SEKCJA_OZDOBNE}=${ZIMBREL_ZASOBY}/ChakraPetch_700Bold.ttf"
    "${ZIMBREL_SEKCJA_ZWYKLE}=${ZIMBREL_ZASOBY}/Sarabun_600SemiBold.ttf"
    "${ZIMBREL_SEKCJA_PLIST}=${plist}"
    "${ZIMBREL_SEKCJA_KLUCZ}=${ZIMBREL_GENEROWANE}/klucz-wydania.txt")
  # Relink when an asset that exists now changes.
  foreach(para IN LISTS pliki)
    string(REGEX REPLACE "^[^=]*=" "" plik "${para}")
    if(EXISTS "${plik}")
      set_property(TARGET ${cel} APPEND PROPERTY LINK_DEPENDS "${plik}")
    endif()
  endforeach()
  list(JOIN pliki "|" lista)
  add_custom_command(TARGET ${cel} POST_BUILD
    COMMAND "${CMAKE_COMMAND}" "-DPLIK=$<TARGET_FILE:${cel}>" "-DOBJCOPY=${CMAKE_OBJCOPY}"
            "-DSEKCJE=${lista}" -P "${ZIMBREL_PAKIET_SKRYPT}"
    COMMENT "Asset sections for ${cel}"
    VERBATIM)
endfunction()

# zimbrel_pakiet(TARGET NAZWA): builds the executable TARGET as the bundle
# ${CMAKE_BINARY_DIR}/NAZWA.app: Contents/MacOS/NAZWA with the asset sections,
# Contents/Resources/Zimbrel.icns and Contents/Info.plist.
function(zimbrel_pakiet cel nazwa)
  set(pakiet "${CMAKE_BINARY_DIR}/${nazwa}.app")
  set_target_properties(${cel} PROPERTIES
    OUTPUT_NAME "${nazwa}"
    RUNTIME_OUTPUT_DIRECTORY "${pakiet}/Contents/MacOS")
  zimbrel_sekcje(${cel} "${nazwa}")
  zimbrel_plist("${nazwa}" plist)
  set_property(TARGET ${cel} APPEND PROPERTY LINK_DEPENDS "${ZIMBREL_IKONA}" "${plist}")
  add_custom_command(TARGET ${cel} POST_BUILD
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${pakiet}/Contents/Resources"
    COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${ZIMBREL_IKONA}"
            "${pakiet}/Contents/Resources/Zimbrel.icns"
    COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${plist}" "${pakiet}/Contents/Info.plist"
    VERBATIM)
endfunction()
