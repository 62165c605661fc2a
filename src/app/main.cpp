/*
 * Hands the command line to RunDecoder and returns its result as the exit code.
 */
#include "app/run_decoder.h"

int main(int argc, char** argv) { return palux::RunDecoder(argc, argv); }
