// langc: assets/lang/*.json → "Lang".
#include <iostream>

#include <CLI/CLI.hpp>

#include "LangCompiler.h"

// Hands both paths to Compile and prints its report on stderr, warnings of a successful run
// included. The exit code is 0 on success and 1 otherwise.
int main(int argc, char** argv) {
    CLI::App app{"Compiles the text sources into the Lang table"};
    std::string src, out;
    app.add_option("--src", src, "folder with languages.json and one <code>.json per language")->required();
    app.add_option("--out", out, "the Lang file to write")->required();
    CLI11_PARSE(app, argc, argv);
    std::string report;
    bool ok = kb::langc::Compile(src, out, &report);
    std::cerr << report;
    return ok ? 0 : 1;
}
