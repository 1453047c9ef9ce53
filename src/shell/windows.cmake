# Windowless shell logic: the connect sequence, the tool-window commands, the start-up defaults.
add_library(kestrune_shell_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/connect_sequence.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tool_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/status_line.cpp)
target_link_libraries(kestrune_shell_core PUBLIC kestrune_state kestrune_link
  kestrune_platform_core kestrune_common Qt6::Core Qt6::Gui)
target_compile_definitions(kestrune_shell_core PRIVATE
  KESTRUNE_DATA_FROM_BIN="${KESTRUNE_DATA_FROM_BIN}")

# The main window, the Connect to Drive window and the small windows around them.
add_library(kestrune_shell STATIC
  ${CMAKE_CURRENT_LIST_DIR}/main_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/connect_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/waiting_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/about_box.cpp
  ${CMAKE_CURRENT_LIST_DIR}/toolbar_icons.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tool_window_wiring.cpp)
target_link_libraries(kestrune_shell PUBLIC kestrune_shell_core kestrune_shell_commands
  kestrune_traces_view kestrune_windows kestrune_ui Qt6::Widgets)
