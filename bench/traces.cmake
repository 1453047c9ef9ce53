# Benchmarks of the traces area.
