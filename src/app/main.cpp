// Entry of the desktop program: the start-up, the event loop and the teardown
// run in the shell, in their fixed order.
#include "program_startup.h"

int main(int argc, char *argv[])
{
    return yd::shell::runProgram(argc, argv);
}
