#include "host/vellorum.h"

#include "host/headless_host.h"
#include "host/options.h"
#include "host/window_host.h"

#include <cstdio>
#include <sys/stat.h>

#ifndef VELLORUM_VERSION
#define VELLORUM_VERSION "unknown"
#endif
#ifndef VELLORUM_SAMPLE_DIR
#define VELLORUM_SAMPLE_DIR ""
#endif

namespace host {
namespace {

bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// A fresh checkout has no report of its own: point at the sample one.
void hintAtSampleReport(const std::string& directory, const char* photoFile) {
    if (photoFile == nullptr || exists(directory + "/" + photoFile)) return;
    std::string sample = VELLORUM_SAMPLE_DIR;
    if (!sample.empty() && exists(sample + "/" + photoFile)) {
        hostMessage("no %s in %s; the sample report is in %s: run it with 'make run' or 'vellorum -C %s'",
                    photoFile, directory.c_str(), sample.c_str(), sample.c_str());
    } else {
        hostMessage("no %s in %s; build the sample report with 'make' and run it with 'make run'", photoFile,
                    directory.c_str());
    }
}

} // namespace

int runVellorum(const std::vector<std::string>& args, const ProgramImage& program) {
    Options options;
    std::string error;
    if (!parseOptions(args, options, error)) {
        hostMessage("%s", error.c_str());
        return ExitBadUsage;
    }
    if (options.help) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("vellorum %s\n", VELLORUM_VERSION);
        return 0;
    }
    hintAtSampleReport(options.directory, program.photoFile);
    int status = options.headless ? runHeadless(options, program) : runWindow(options, program);
    std::fflush(stdout);
    return status;
}

int runVellorum(int argc, char** argv, const ProgramImage& program) {
    return runVellorum(std::vector<std::string>(argv, argv + argc), program);
}

} // namespace host
