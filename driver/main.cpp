// karven: a FidoNet nodelist output formatter.
//
// Reads one weekly FidoNet nodelist and writes a chosen part of it (one
// net, a shrunk nodelist, the entries holding a text, every net, comment
// lines) in a chosen layout to a file, the terminal or an echomail packet.
#include "driver/driver.hpp"

int main(int argc, char** argv) { return karven::run_karven(argc, argv); }
