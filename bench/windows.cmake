# Benchmarks of the tool windows.

# One Test of the Current Loop against kd440-sim in real time: `build/bench/current_loop_test`.
add_executable(current_loop_test current_loop_test.cpp)
target_link_libraries(current_loop_test PRIVATE kestrune_bench_window
  kestrune_current_loop_window kestrune_platform_qt)
add_dependencies(current_loop_test kd440-sim)

# A five-step gain sweep of the Current Loop against kd440-sim in real time, against five Tests
# and the two gain writes measured alone: `build/bench/current_loop_sweep`.
add_executable(current_loop_sweep current_loop_sweep.cpp)
target_link_libraries(current_loop_sweep PRIVATE kestrune_bench_support
  kestrune_current_loop_window kestrune_platform_qt)
add_dependencies(current_loop_sweep kd440-sim)

# One frame of the Current Loop's 100 ms redraw at the window's plot size; the full redraw at
# three plot sizes against one fill and blit of a frame of that size:
# `build/bench/current_loop_draw [--redraw-runs N] [--redraw-repeats N]`.
add_executable(current_loop_draw current_loop_draw.cpp)
target_link_libraries(current_loop_draw PRIVATE kestrune_bench_redraw
  kestrune_current_loop_window kestrune_sim kestrune_platform_qt benchmark::benchmark)

# What each window costs while it sits open and nothing runs, against the in-process simulated
# drive: `build/bench/windows_idle [SECONDS] [RUNS] [--verbose]`.
add_executable(windows_idle windows_idle.cpp)
target_link_libraries(windows_idle PRIVATE kestrune_bench_support kestrune_shell kestrune_sim
  kestrune_platform_qt)
