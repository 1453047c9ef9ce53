# Benchmarks of kestrune-cli.

# 1, 8, 64 and 512 simulated drives at once against one, in real time:
# `build/bench/cli_many_drives`.
add_executable(cli_many_drives cli_many_drives.cpp)
target_link_libraries(cli_many_drives PRIVATE kestrune_bench_support kestrune_cli_core)
target_compile_definitions(cli_many_drives PRIVATE
  KESTRUNE_DEFAULT_INI="${CMAKE_SOURCE_DIR}/data/default.ini")
add_dependencies(cli_many_drives kd440-sim)
