// tembrix-render: hear any FM voice as the YM2413 plays it.
#include "language.h"
#include "process_io.h"
#include "render_cli.h"

int main(int argc, char** argv) {
    tembrix::PrepareStandardStreams();
    return tembrix::render::RunRender(tembrix::CommandLineArguments(argc, argv),
                                      tembrix::ChooseLanguage(tembrix::ReadLanguageSettings()));
}
