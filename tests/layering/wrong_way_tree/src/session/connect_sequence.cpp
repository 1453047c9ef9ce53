// The drive session reaching up into the window skeleton: the check must refuse it.
#include "ui/tool_dialog.h"
