# Benchmarks of the link area.
