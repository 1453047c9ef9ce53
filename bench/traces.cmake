# Benchmarks of the traces area.

# Decoding and scaling one capture; one drawing pass of five curves at the Scope's plot size; the
# Scope's full redraw at three plot sizes against one fill and blit of a frame of that size:
# `build/bench/traces_draw [--redraw-runs N] [--redraw-repeats N]`.
add_executable(traces_draw traces_draw.cpp)
target_link_libraries(traces_draw PRIVATE kestrune_bench_redraw kestrune_scope_window
  kestrune_platform_qt benchmark::benchmark)

# One Scope capture cycle against kd440-sim in real time: `build/bench/traces_scope_cycle`.
add_executable(traces_scope_cycle traces_scope_cycle.cpp)
target_link_libraries(traces_scope_cycle PRIVATE kestrune_bench_support kestrune_traces
  kestrune_platform_qt)
add_dependencies(traces_scope_cycle kd440-sim)
