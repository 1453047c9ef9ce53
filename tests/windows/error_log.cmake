# The Error Log: its lamps and blink pass as values, the window, and its main-window command.
kestrune_test(test_error_log_lamps SOURCES ${CMAKE_CURRENT_LIST_DIR}/error_log_lamps_test.cpp
  LIBS kestrune_error_log_core)
kestrune_test(test_error_log_window QT SOURCES ${CMAKE_CURRENT_LIST_DIR}/error_log_window_test.cpp
  LIBS kestrune_error_log_window kestrune_sim)
kestrune_test(test_error_log_command QT
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/error_log_command_test.cpp
  LIBS kestrune_shell kestrune_sim)
