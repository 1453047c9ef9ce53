# Benchmarks of the Position Mode window.

# Its opening, a Start and one capture cycle against kd440-sim in real time:
# `build/bench/position_mode_cycle`.
add_executable(position_mode_cycle position_mode_cycle.cpp)
target_link_libraries(position_mode_cycle PRIVATE kestrune_bench_window
  kestrune_position_mode_window kestrune_platform_qt)
add_dependencies(position_mode_cycle kd440-sim)

# One capture pass drawn at the window's size; the full redraw at three plot sizes against one
# fill and blit of a frame of that size:
# `build/bench/position_mode_draw [--redraw-runs N] [--redraw-repeats N]`.
add_executable(position_mode_draw position_mode_draw.cpp)
target_link_libraries(position_mode_draw PRIVATE kestrune_bench_redraw
  kestrune_position_mode_window kestrune_platform_qt benchmark::benchmark)

# A five-step gain sweep of Kp from the Sweep button against five moves and the write that puts
# Kp back, each measured alone, against kd440-sim in real time:
# `build/bench/position_mode_sweep`.
add_executable(position_mode_sweep position_mode_sweep.cpp)
target_link_libraries(position_mode_sweep PRIVATE kestrune_bench_support
  kestrune_position_mode_window kestrune_platform_qt)
add_dependencies(position_mode_sweep kd440-sim)
