# Benchmarks of the settings area.
# Real time against kd440-sim: `build/bench/settings_timing`.
add_executable(settings_timing settings_timing.cpp)
target_link_libraries(settings_timing PRIVATE kestrune_bench_support kestrune_session
  kestrune_platform_qt)
add_dependencies(settings_timing kd440-sim)
