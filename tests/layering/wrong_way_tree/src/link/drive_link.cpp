// The link including the settings above it: the check must refuse it.
#include "settings/parameter_table.h"
