// The simulated drive sharing the link of the tool it tests: the check must refuse it.
#include "link/crc16.h"
