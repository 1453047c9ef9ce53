// The command-line tool reaching the shell: the check must refuse it.
#include "shell/tool_commands.h"
