// configc: compiles the JSON table sources into the "GameConfig" file.
//   configc --in assets/config --out build/generated/assets/GameConfig
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include <CLI/CLI.hpp>

#include "TableCompiler.h"

// Runs the whole tool in one pass: the options are parsed, CompileDirectory builds the message,
// EncodeFile turns it into bytes, and the bytes reach the target by way of a temporary file.
// Compiling and writing share one try block, so a refused table and a failed write both end as a
// line on stderr and exit code 1. Bad options never get that far, as CLI11_PARSE returns from main
// itself.
int main(int argc, char** argv) {
    CLI::App app{"Compiles the configuration tables (one JSON file per table) into the GameConfig file"};
    std::string in, out;
    bool quiet = false;
    app.add_option("--in", in, "folder of the table sources (*.json)")->required();
    app.add_option("--out", out, "the GameConfig file to write")->required();
    app.add_flag("--quiet", quiet, "print nothing on success");
    CLI11_PARSE(app, argc, argv);

    try {
        auto root = kb::configc::CompileDirectory(in);
        std::string bytes = kb::configc::EncodeFile(root);
        std::filesystem::path target(out);
        // A bare file name has an empty parent path, which create_directories would reject.
        if (target.has_parent_path())
            std::filesystem::create_directories(target.parent_path());
        // Written beside the target and renamed, so a failed run never leaves half a file behind.
        std::filesystem::path tmp = target;
        tmp += ".tmp";
        {
            std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
            f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            // The flush hands the buffered bytes over before the check, so a write error shows
            // here and not after the rename. A failed open is caught too, since the stream stays
            // in its failed state.
            if (!f.flush())
                throw kb::configc::ConfigError("cannot write " + tmp.string());
        }
        std::filesystem::rename(tmp, target);
        if (!quiet)
            std::cout << "configc: " << root.blockinfos_size() << " shape records, "
                      << root.blockcreaterates_size() << " weight rows, " << root.levelexps_size()
                      << " levels -> " << out << " (" << bytes.size() << " bytes)\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "configc: " << e.what() << "\n";
        return 1;
    }
}
