add_library(kestrune_shell_commands INTERFACE)
target_link_libraries(kestrune_shell_commands INTERFACE kestrune_settings kestrune_link
  kestrune_platform_core Qt6::Core Qt6::Gui)
