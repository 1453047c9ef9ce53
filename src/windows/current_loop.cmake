# The Current Loop window. Its windowless part (the input check, the values written, the view
# stack, the line of step figures) is a library of its own, tested without a window.
add_library(kestrune_current_loop STATIC
  ${CMAKE_CURRENT_LIST_DIR}/current_loop_inputs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/current_loop_zoom.cpp
  ${CMAKE_CURRENT_LIST_DIR}/current_loop_figures.cpp)
target_link_libraries(kestrune_current_loop PUBLIC kestrune_analysis kestrune_platform_core
  kestrune_common Qt6::Core Qt6::Gui)

add_library(kestrune_current_loop_window STATIC
  ${CMAKE_CURRENT_LIST_DIR}/current_loop_painter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/current_loop_window.cpp)
target_link_libraries(kestrune_current_loop_window PUBLIC kestrune_current_loop kestrune_ui
  kestrune_link Qt6::Widgets)
target_link_libraries(kestrune_windows INTERFACE kestrune_current_loop_window)
