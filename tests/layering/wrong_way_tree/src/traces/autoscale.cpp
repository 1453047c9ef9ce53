// A traces core file that reaches up into the main window: the check must refuse it.
#include "shell/main_window.h"
