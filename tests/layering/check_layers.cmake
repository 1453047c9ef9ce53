# Reads every #include "..." under src/, sim/ and app/ of ROOT and fails when a file includes
# a header of a layer above its own. Run as: cmake -DROOT=<tree> -P check_layers.cmake
#
# The layers, from the bottom: common, platform, link, then settings, the traces core and
# analysis, then the state and the drive session, ui, plot, the windows, shell, app. The
# simulated drive uses only the platform seams; the command-line tool the session and below.
# A folder is one layer.

cmake_minimum_required(VERSION 3.25)

if(NOT ROOT)
  message(FATAL_ERROR "ROOT not given")
endif()

set(allowed_common common)
set(allowed_platform common platform)
set(allowed_link ${allowed_platform} link)
set(allowed_settings ${allowed_link} settings)
set(allowed_analysis common analysis)
set(allowed_traces ${allowed_link} analysis traces)
set(allowed_state ${allowed_link} settings analysis traces state)
# The session works on the run's state; the state is plain records and knows no session.
set(allowed_session ${allowed_state} session)
set(allowed_ui ${allowed_session} ui)
set(allowed_plot ${allowed_ui} plot)
set(allowed_windows ${allowed_plot} windows)
set(allowed_shell ${allowed_windows} shell)
set(allowed_app ${allowed_shell} app)
set(allowed_sim platform sim)
# The command-line tool stands on the drive session and the core below it.
set(allowed_cli ${allowed_session} cli)

# Layer of a header or source path such as "plot/trace_view.h" (relative to src/): its folder.
function(layer_of path out)
  string(REGEX MATCH "^([a-z_]+)/" _ "${path}")
  set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

# The folders of the tree's own headers.
set(project_folders common platform link settings traces analysis state session ui plot windows
  shell sim cli app)

set(violations "")
file(GLOB_RECURSE files RELATIVE ${ROOT} ${ROOT}/src/*.h ${ROOT}/src/*.cpp ${ROOT}/sim/*.h
  ${ROOT}/sim/*.cpp ${ROOT}/app/*.cpp ${ROOT}/cli/*.h ${ROOT}/cli/*.cpp)
foreach(file ${files})
  if(file MATCHES "^src/")
    string(REGEX REPLACE "^src/" "" inner ${file})
    layer_of(${inner} layer)
  elseif(file MATCHES "^(sim|app|cli)/")
    set(layer ${CMAKE_MATCH_1})
  endif()
  if(NOT DEFINED allowed_${layer})
    list(APPEND violations "${file}: folder of no known layer")
    continue()
  endif()
  # Every target has the tree's root on its include path, so a project header reached with
  # angle brackets counts as well as one in quotes.
  file(STRINGS ${ROOT}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line ${includes})
    string(REGEX MATCH "[\"<]([^\">]+)[\">]" _ "${line}")
    set(header ${CMAKE_MATCH_1})
    # Files next to each other (generated headers, the simulator's own) need no folder.
    if(NOT header MATCHES "/")
      continue()
    endif()
    # Library headers (<gtest/gtest.h>, <benchmark/benchmark.h>) are no layer of the tool.
    string(REGEX MATCH "^[^/]+" top "${header}")
    if(line MATCHES "<" AND NOT top IN_LIST project_folders)
      continue()
    endif()
    if(header MATCHES "^(sim|cli)/")
      set(target ${CMAKE_MATCH_1})
    else()
      layer_of(${header} target)
    endif()
    if(NOT target IN_LIST allowed_${layer})
      list(APPEND violations "${file}: includes ${header} (${layer} may not use ${target})")
    endif()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "Includes against the layering:\n  ${text}")
endif()
message(STATUS "Layering holds for ${ROOT}")
