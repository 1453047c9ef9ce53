# The Position Mode window: its windowless logic, the window against the simulated drive, and the
# main window's "Position Loop" command with the real window.
kestrune_test(test_position_mode_core
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/position_mode_core_test.cpp
  LIBS kestrune_position_mode_core)
kestrune_test(test_position_mode_window QT
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/position_mode_window_test.cpp
  LIBS kestrune_position_mode_window kestrune_sim)
kestrune_test(test_position_loop_command QT
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/position_loop_command_test.cpp
  LIBS kestrune_shell kestrune_sim)
