add_library(kestrune_shell_commands STATIC settings_commands.cpp)
target_link_libraries(kestrune_shell_commands PUBLIC kestrune_state kestrune_settings
  kestrune_link kestrune_traces kestrune_platform_core Qt6::Core Qt6::Gui)
