// The program's entry point.

#include "app/shell/brelix_app.h"

int main(int argc, char **argv) { return OrvalisMain(argc, argv); }
