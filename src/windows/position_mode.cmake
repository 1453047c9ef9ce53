# The Position Mode window. Its windowless logic (input check, profile registers, run time, the
# figures of a capture) is a library of its own, tested without a window.
add_library(kestrune_position_mode_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/position_mode_inputs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/position_mode_profile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/position_mode_figures.cpp)
target_link_libraries(kestrune_position_mode_core PUBLIC kestrune_state kestrune_common Qt6::Core)

add_library(kestrune_position_mode_window STATIC
  ${CMAKE_CURRENT_LIST_DIR}/position_mode_window.cpp)
target_link_libraries(kestrune_position_mode_window PUBLIC kestrune_position_mode_core kestrune_ui
  kestrune_traces_view)
target_link_libraries(kestrune_windows INTERFACE kestrune_position_mode_window)
