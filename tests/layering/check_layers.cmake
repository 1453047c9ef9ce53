# Reads every #include "..." under src/, sim/ and app/ of ROOT and fails when a file includes
# a header of a layer above its own. Run as: cmake -DROOT=<tree> -P check_layers.cmake
#
# The layers, from the bottom: common, platform, link, then settings, the traces core and
# analysis, state, ui, then the traces view and the windows, shell, app. The simulated drive
# uses only the platform seams; the command-line tool only the core below the state.

cmake_minimum_required(VERSION 3.25)

if(NOT ROOT)
  message(FATAL_ERROR "ROOT not given")
endif()

# The trace view's files live in src/traces next to the windowless core.
set(traces_view_files trace_painter trace_view scope_window position_axis curve_colour_button
  cursor_readout_bar trace_export)

set(allowed_common common)
set(allowed_platform common platform)
set(allowed_link ${allowed_platform} link)
set(allowed_settings ${allowed_link} settings)
set(allowed_analysis common analysis)
set(allowed_traces ${allowed_link} analysis traces)
set(allowed_state ${allowed_link} settings analysis traces state)
set(allowed_ui ${allowed_state} ui)
set(allowed_traces_view ${allowed_ui} traces_view)
set(allowed_windows ${allowed_traces_view} windows)
set(allowed_shell ${allowed_windows} shell)
set(allowed_app ${allowed_shell} app)
set(allowed_sim platform sim)
# The command-line tool stands on the core and the windowless shell sequences (connect).
set(allowed_cli ${allowed_state} shell cli)

# Layer of a header or source path such as "traces/trace_view.h" (relative to src/).
function(layer_of path out)
  string(REGEX MATCH "^([a-z_]+)/([a-z0-9_]+)" _ "${path}")
  set(folder ${CMAKE_MATCH_1})
  set(stem ${CMAKE_MATCH_2})
  if(folder STREQUAL "traces" AND stem IN_LIST traces_view_files)
    set(folder traces_view)
  endif()
  set(${out} ${folder} PARENT_SCOPE)
endfunction()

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
  file(STRINGS ${ROOT}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${includes})
    string(REGEX MATCH "\"([^\"]+)\"" _ "${line}")
    set(header ${CMAKE_MATCH_1})
    # Files next to each other (generated headers, the simulator's own) need no folder.
    if(NOT header MATCHES "/")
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
