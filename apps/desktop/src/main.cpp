/*
 * Hands over to the platform's run and returns its result as the exit code.
 */
#include "platform/linux/run.h"

int main() { return teskar::desktop::run(); }
