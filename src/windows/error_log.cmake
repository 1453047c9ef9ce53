# The Error Log: the lamps and the blink pass as values, and the window over them.
add_library(kestrune_error_log_core STATIC ${CMAKE_CURRENT_LIST_DIR}/error_log_lamps.cpp)
target_link_libraries(kestrune_error_log_core PUBLIC kestrune_settings)

add_library(kestrune_error_log_window STATIC ${CMAKE_CURRENT_LIST_DIR}/error_log_window.cpp)
target_link_libraries(kestrune_error_log_window PUBLIC kestrune_error_log_core kestrune_ui)
target_link_libraries(kestrune_windows INTERFACE kestrune_error_log_window)
