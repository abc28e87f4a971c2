// harbory-libgen: makes sample photo libraries with real media files for the demo, the tests
// and the benchmarks. See README.md beside this file.
#include "tools/libgen/GeneratorError.h"
#include "tools/libgen/LibraryGenerator.h"

#include <chrono>
#include <cstdio>
#include <iostream>

int main(int argc, char** argv) {
    using namespace harbory::libgen;
    try {
        auto options = parseArguments(std::vector<std::string>(argv + 1, argv + argc));
        if (options.help) {
            std::cout << usageText();
            return 0;
        }
        if (options.version) {
            std::cout << versionText();
            return 0;
        }
        auto started = std::chrono::steady_clock::now();
        auto result = LibraryGenerator::generate(options, std::cerr);
        std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - started;
        const auto& summary = result.summary;
        char line[256];
        std::snprintf(line, sizeof line, "%zu assets, %zu files, %.1f MB in %.1f s", summary.assets,
                      summary.files, static_cast<double>(summary.bytes) / 1e6, seconds.count());
        if (!options.quiet) {
            std::cerr << "harbory-libgen: " << line << "\n";
        }
        // The library location alone on stdout, for scripts.
        std::cout << summary.location.string() << "\n";
        return 0;
    } catch (const UsageError& error) {
        std::cerr << "harbory-libgen: " << error.what() << "\n(see harbory-libgen --help)\n";
        return 1;
    } catch (const std::exception& error) {
        std::cerr << "harbory-libgen: " << error.what() << "\n";
        return 2;
    }
}
