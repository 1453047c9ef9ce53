// The windowless trace zoom including the trace view above it: the check must refuse it.
#include "traces/trace_view.h"
