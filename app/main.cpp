// Kestro Blocks: the game's entry point.
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "BuildSettings.h"

int main(int argc, char** argv) {
    CLI::App app{"Kestro Blocks: a 10 x 10 block-placement puzzle game."};
    app.set_version_flag("--version", std::string("Kestro Blocks ") + kb::build::kAppVersion);
    CLI11_PARSE(app, argc, argv);
    std::cout << "Kestro Blocks " << kb::build::kAppVersion << "\n";
    return 0;
}
