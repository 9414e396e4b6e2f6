// tembrix-make-table: generates fm_table1.dat from the YM2413 model.
#include <iostream>
#include <string>
#include <vector>

#include "language.h"
#include "make_table_cli.h"
#include "process_io.h"

int main(int argc, char** argv) {
    tembrix::PrepareStandardStreams();
    // As gettext would choose; the help text is English in every language.
    return tembrix::tablegen::RunMakeTable(
        tembrix::CommandLineArguments(argc, argv), std::cout, std::cerr,
        tembrix::ChooseLanguage(tembrix::ReadLanguageSettings()));
}
