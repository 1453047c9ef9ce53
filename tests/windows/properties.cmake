kestrune_test(test_properties_rules SOURCES ${CMAKE_CURRENT_LIST_DIR}/properties_rules_test.cpp
  LIBS kestrune_properties_rules)
kestrune_test(test_properties_window SOURCES ${CMAKE_CURRENT_LIST_DIR}/properties_window_test.cpp
  LIBS kestrune_properties_window kestrune_sim QT)
kestrune_test(test_properties_command
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/properties_command_test.cpp
  LIBS kestrune_shell kestrune_sim QT)
# The tool windows on a laptop screen at 150 % scaling (911 x 512 logical pixels); the test
# has its own main, which gives the offscreen platform that screen.
kestrune_test(test_laptop_screen SOURCES ${CMAKE_CURRENT_LIST_DIR}/laptop_screen_test.cpp
  LIBS kestrune_properties_window kestrune_error_log_window kestrune_position_mode_window
  kestrune_sim)
target_compile_definitions(test_laptop_screen PRIVATE
  KESTRUNE_LAPTOP_SCREEN="${CMAKE_CURRENT_LIST_DIR}/laptop_screen.json")
