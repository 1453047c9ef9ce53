# The Properties window: its windowless rules (checks, flags word, conversions, the order of
# its reads) and the window itself.
add_library(kestrune_properties_rules STATIC ${CMAKE_CURRENT_LIST_DIR}/properties_rules.cpp)
target_link_libraries(kestrune_properties_rules PUBLIC kestrune_settings kestrune_link
  kestrune_common Qt6::Core)

add_library(kestrune_properties_window STATIC ${CMAKE_CURRENT_LIST_DIR}/properties_window.cpp)
target_link_libraries(kestrune_properties_window PUBLIC kestrune_properties_rules kestrune_ui)
target_link_libraries(kestrune_windows INTERFACE kestrune_properties_window)
