# Benchmarks of the settings area.
