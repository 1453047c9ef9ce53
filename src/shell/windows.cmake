add_library(kestrune_shell INTERFACE)
target_link_libraries(kestrune_shell INTERFACE kestrune_shell_commands kestrune_traces
  Qt6::Widgets)
