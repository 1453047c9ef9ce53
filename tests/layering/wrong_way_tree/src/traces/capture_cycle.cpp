// A traces core file that reaches the main window with angle brackets: still refused.
#include <shell/main_window.h>
