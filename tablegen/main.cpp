// tembrix-make-table: generates fm_table1.dat from the YM2413 model.
#include <iostream>
#include <string>
#include <vector>

#include "make_table_cli.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return tembrix::tablegen::RunMakeTable(args, std::cout, std::cerr);
}
