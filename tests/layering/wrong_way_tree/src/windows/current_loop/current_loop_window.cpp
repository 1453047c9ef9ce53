// A window including the main window: the check must refuse it.
#include "shell/main_window.h"
