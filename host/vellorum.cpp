#include "host/vellorum.h"

#include "dataset/loader.h"
#include "host/headless_host.h"
#include "host/options.h"
#include "host/window_host.h"
#include "lib/file_names.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#ifndef VELLORUM_VERSION
#define VELLORUM_VERSION "unknown"
#endif
#ifndef VELLORUM_SAMPLE_DIR
#define VELLORUM_SAMPLE_DIR ""
#endif
// Where an installed vellorum keeps the sample report (cmake/packaging.cmake):
// relative to the executable's folder, and at the configured prefix.
#ifndef VELLORUM_DATADIR_FROM_BINDIR
#define VELLORUM_DATADIR_FROM_BINDIR ""
#endif
#ifndef VELLORUM_DATADIR
#define VELLORUM_DATADIR ""
#endif

namespace host {
namespace {

// The installed sample folder holding `photoFile`, or "". A package is
// installed under its own prefix whatever the build's was, so the folder
// beside the executable comes first.
std::string installedSampleDir(const char* photoFile) {
    std::string candidates[2];
    char self[PATH_MAX];
    ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0 && *VELLORUM_DATADIR_FROM_BINDIR != 0) {
        std::string exe(self, static_cast<size_t>(length));
        candidates[0] = exe.substr(0, exe.rfind('/') + 1) + VELLORUM_DATADIR_FROM_BINDIR;
    }
    candidates[1] = VELLORUM_DATADIR;
    for (const std::string& dir : candidates) {
        if (dir.empty() || !filenames::exists(dir, photoFile)) continue;
        char resolved[PATH_MAX];
        return ::realpath(dir.c_str(), resolved) != nullptr ? std::string(resolved) : dir;
    }
    return "";
}

// A fresh checkout or a fresh install has no report of its own: point at the sample one.
void hintAtSampleReport(const std::string& directory, const char* photoFile) {
    if (photoFile == nullptr || filenames::exists(directory, photoFile)) return;
    std::string sample = VELLORUM_SAMPLE_DIR;
    std::string installed = installedSampleDir(photoFile);
    if (!installed.empty()) {
        hostMessage("no %s in %s; the sample report is in %s: run  vellorum -C %s", photoFile,
                    directory.c_str(), installed.c_str(), installed.c_str());
    } else if (!sample.empty() && filenames::exists(sample, photoFile)) {
        hostMessage(
            "no %s in %s; the sample report is in %s: run it with 'make run' or 'vellorum -C %s'",
            photoFile, directory.c_str(), sample.c_str(), sample.c_str());
    } else {
        hostMessage("no %s in %s; build the sample report with 'make' and run it with 'make run'",
                    photoFile, directory.c_str());
    }
}

} // namespace

int runVellorum(const std::vector<std::string>& args, const ProgramEntryPoints& program) {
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
    // The loader: the data set is in place before the program is loaded,
    // and a report whose data cannot be used is refused before any screen.
    dataset::LoadedReport report;
    if (!dataset::loadReportData(options.directory, program.photoFile, report, error)) {
        hostMessage("%s", error.c_str());
        return ExitHostFailed;
    }
    if (report.path.empty()) hintAtSampleReport(options.directory, program.photoFile);
    catchStopSignals();
    int status = options.headless ? runHeadless(options, program)
                                  : runWindow(options, program, report.title);
    if (report.ownDataSet) dataset::restoreBuiltinData();
    std::fflush(stdout);
    return status;
}

int runVellorum(int argc, char** argv, const ProgramEntryPoints& program) {
    return runVellorum(std::vector<std::string>(argv, argv + argc), program);
}

} // namespace host
