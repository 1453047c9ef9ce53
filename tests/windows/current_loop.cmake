# The Current Loop window: its windowless part directly, the window against the simulated drive.
kestrune_test(test_current_loop_core
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/current_loop_core_test.cpp
  LIBS kestrune_current_loop_window QT)
kestrune_test(test_current_loop_window
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/current_loop_window_test.cpp
  LIBS kestrune_current_loop_window kestrune_sim QT)
kestrune_test(test_current_loop_command
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/current_loop_command_test.cpp
  LIBS kestrune_shell kestrune_sim QT)
# The step figures under the plot, on synthetic responses.
kestrune_test(test_step_figures SOURCES ${CMAKE_CURRENT_LIST_DIR}/../analysis/step_figures_test.cpp
  LIBS kestrune_analysis)
# The preference the figures take their sample period from.
kestrune_test(test_sample_period_setting
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sample_period_setting_test.cpp LIBS kestrune_platform_qt)
