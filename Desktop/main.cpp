/*
 * Passes the arguments to Program::main and returns its result as exit code.
 */
#include "Desktop/Program.h"

int main(int argc, char **argv)
{
    return Tavrel::Ui::Desktop::Program::main(argc, argv);
}
