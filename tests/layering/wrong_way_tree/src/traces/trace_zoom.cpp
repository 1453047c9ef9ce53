// The windowless trace zoom including the trace view above it: the check must refuse it.
#include "plot/trace_view.h"
