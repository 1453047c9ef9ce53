add_library(kestrune_bench_support STATIC support/bench_support.cpp)
target_include_directories(kestrune_bench_support PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(kestrune_bench_support PUBLIC kestrune_platform_qt Qt6::Core)

# A window's construction and first paint, measured apart from its opening.
add_library(kestrune_bench_window STATIC support/window_build.cpp)
target_link_libraries(kestrune_bench_window PUBLIC kestrune_bench_support Qt6::Widgets)

# The redraw figures of the windows' plots, printed by the draw benchmarks.
add_library(kestrune_bench_redraw STATIC support/redraw_figures.cpp)
target_link_libraries(kestrune_bench_redraw PUBLIC kestrune_bench_support kestrune_plot
  Qt6::Widgets)

# Real time against kd440-sim: `build/bench/link_pacing`.
add_executable(link_pacing link_pacing.cpp)
target_link_libraries(link_pacing PRIVATE kestrune_bench_support kestrune_link
  kestrune_platform_qt)
add_dependencies(link_pacing kd440-sim)

# CPU per exchange, the link beside libmodbus on the same line: `build/bench/link_cpu`.
find_package(PkgConfig REQUIRED)
pkg_check_modules(MODBUS REQUIRED IMPORTED_TARGET libmodbus)
add_executable(link_cpu link_cpu.cpp)
target_link_libraries(link_cpu PRIVATE kestrune_bench_support kestrune_link kestrune_platform_qt
  PkgConfig::MODBUS)
add_dependencies(link_cpu kd440-sim)
