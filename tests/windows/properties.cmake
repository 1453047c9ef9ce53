kestrune_test(test_properties_rules SOURCES ${CMAKE_CURRENT_LIST_DIR}/properties_rules_test.cpp
  LIBS kestrune_properties_rules)
kestrune_test(test_properties_window SOURCES ${CMAKE_CURRENT_LIST_DIR}/properties_window_test.cpp
  LIBS kestrune_properties_window kestrune_sim QT)
kestrune_test(test_properties_command
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/properties_command_test.cpp
  LIBS kestrune_shell kestrune_sim QT)
