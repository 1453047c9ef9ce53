# cmake -DBUILD_DIR=... -DPREFIX=... -DBINDIR=bin -DDATADIR=share -DDATA_FROM_BIN=../share/kestrune
#   -DMAN_PAGE=share/man/man1/kestrune-cli.1.gz -P check_install.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${result}):\n${output}")
endif()

set(failures "")
foreach(program kestrune kestrune-cli kd440-sim)
  set(path ${PREFIX}/${BINDIR}/${program})
  if(NOT EXISTS ${path} OR IS_DIRECTORY ${path})
    list(APPEND failures "${BINDIR}/${program} is missing")
    continue()
  endif()
  file(READ ${path} magic LIMIT 4 HEX)
  execute_process(COMMAND test -x ${path} RESULT_VARIABLE not_executable)
  if(NOT magic STREQUAL "7f454c46" OR NOT not_executable EQUAL 0)
    list(APPEND failures "${BINDIR}/${program} is not an executable program")
  endif()
endforeach()
foreach(path
    ${DATADIR}/kestrune/default.ini
    ${DATADIR}/applications/kestrune.desktop
    ${DATADIR}/icons/hicolor/scalable/apps/kestrune.svg
    ${MAN_PAGE}
    ${DATADIR}/bash-completion/completions/kestrune-cli)
  if(NOT EXISTS ${PREFIX}/${path})
    list(APPEND failures "${path} is missing")
  endif()
endforeach()

# The installed tool looks for its factory defaults at bin/DATA_FROM_BIN; they must be the
# file the simulated drive was built from.
file(READ ${PREFIX}/${BINDIR}/${DATA_FROM_BIN}/default.ini installed_defaults)
file(READ ${CMAKE_CURRENT_LIST_DIR}/../../data/default.ini source_defaults)
if(NOT installed_defaults STREQUAL source_defaults)
  list(APPEND failures "the installed default.ini differs from data/default.ini")
endif()

# The desktop entry starts the installed program by name and names the installed icon.
file(STRINGS ${PREFIX}/${DATADIR}/applications/kestrune.desktop entry)
foreach(line "Type=Application" "Exec=kestrune" "Icon=kestrune")
  if(NOT line IN_LIST entry)
    list(APPEND failures "kestrune.desktop lacks ${line}")
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "Install into ${PREFIX}:\n  ${text}")
endif()
message(STATUS "Installed layout checked in ${PREFIX}")
