# Benchmarks of the traces area.

# Decoding and scaling one capture; one drawing pass of five curves at the Scope's plot size.
add_executable(traces_draw traces_draw.cpp)
target_link_libraries(traces_draw PRIVATE kestrune_plot benchmark::benchmark)

# One Scope capture cycle against kd440-sim in real time: `build/bench/traces_scope_cycle`.
add_executable(traces_scope_cycle traces_scope_cycle.cpp)
target_link_libraries(traces_scope_cycle PRIVATE kestrune_bench_support kestrune_traces
  kestrune_platform_qt)
add_dependencies(traces_scope_cycle kd440-sim)
