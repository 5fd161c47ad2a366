// datasetgen --sources DIR --output FILE [--allow-missing]
// Checks the data set's sources and writes the C++ that defines the
// built-in set. Any
// fault stops the build: nothing is written and the exit status is 1.
#include "dataset/folder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    dataset::Sources sources;
    std::string output;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--sources" && i + 1 < argc)
            sources.dir = argv[++i];
        else if (arg == "--output" && i + 1 < argc)
            output = argv[++i];
        else if (arg == "--allow-missing")
            sources.allowMissing = true;
        else {
            std::fprintf(stderr,
                         "usage: datasetgen --sources DIR --output FILE [--allow-missing]\n");
            return 2;
        }
    }
    if (sources.dir.empty() || output.empty()) {
        std::fprintf(stderr, "usage: datasetgen --sources DIR --output FILE [--allow-missing]\n");
        return 2;
    }

    dataset::Report report;
    const dataset::Folder folder = dataset::packFolder(sources, report);
    for (const dataset::Diagnostic& d : report.diagnostics())
        std::fprintf(stderr, "%s\n", d.text().c_str());
    if (report.suppressedCount() > 0)
        std::fprintf(stderr, "datasetgen: %d more faults not shown\n", report.suppressedCount());
    if (report.hasErrors()) {
        std::fprintf(stderr, "datasetgen: %d faults in the data set's sources\n",
                     report.errorCount());
        return 1;
    }

    std::string fault;
    const std::string code = dataset::generateCpp(folder.set, fault);
    if (code.empty()) {
        std::fprintf(stderr, "datasetgen: %s\n", fault.c_str());
        return 1;
    }
    const std::string temporary = output + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << code;
        if (!out) {
            std::fprintf(stderr, "datasetgen: cannot write %s\n", temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), output.c_str()) != 0) {
        std::fprintf(stderr, "datasetgen: cannot write %s: %s\n", output.c_str(),
                     std::strerror(errno));
        return 1;
    }
    return 0;
}
