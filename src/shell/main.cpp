// Varnholt: a shooting gallery. Command-line arguments are ignored.
#include "shell/game.h"

int main() { return run_game(); }
