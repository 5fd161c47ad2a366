// vellorum in a browser page: waits for the page to name the folder of a
// report (and a key script), runs the program on it, and waits again. A new
// request ends the run in progress at its next retrace. Once the program has
// ended, its last screen stays on show, as in the window, until the page
// starts a report again.
#include "dataset/loader.h"
#include "dataset/photo_record.h"
#include "host/web/web_host.h"
#include "shell/program.h"

#include <emscripten.h>

#include <cstdint>
#include <string>

// clang-format off
EM_ASYNC_JS(void, pageWaitForStart, (), {
    await new Promise(resolve => { Module.page.startWaiter = resolve; });
});
EM_JS(void, pageEnded, (int status), {
    Module.page.ended(status);
});
EM_JS(void, pageReport, (const char* title, const char* refusal), {
    Module.page.report(UTF8ToString(title), UTF8ToString(refusal));
});
// clang-format on

namespace {

// The page's request for a run. The page sets it through vellorum_start, an
// export it calls with nothing but the two strings, so it lives here.
bool pending = false;
std::string pendingDirectory;
host::KeyScript pendingScript;

// The program as the page runs it: its own entry, then its last screen kept
// on show (the machine runs on, its cursor blinking) until the page asks for
// another run, which ends this one at a retrace.
class RunThenLinger final : public platform::Program {
  public:
    RunThenLinger(host::WebHost& host, platform::Machine& machine)
        : host_(host), machine_(machine) {}

    void load() override { loadProgram(); }
    void entry() override {
        try {
            programEntry();
        } catch (const platform::ProgramExit& exit) {
            if (pending) throw;
            host_.flushConsole();
            pageEnded(exit.status);
            for (;;)
                machine_.runToNextRetrace();
        }
    }

  private:
    host::WebHost& host_;
    platform::Machine& machine_;
};

} // namespace

bool host::webStopWanted() {
    return pending;
}

extern "C" {

// What the page needs to know of the files it hands over: the names the
// program opens them by and the size of one photo record.
EMSCRIPTEN_KEEPALIVE const char* vellorum_photo_file() {
    return programPhotoFile;
}
EMSCRIPTEN_KEEPALIVE const char* vellorum_module_file() {
    return programModuleFile;
}
EMSCRIPTEN_KEEPALIVE uint32_t vellorum_record_bytes() {
    return data::PhotoRecordBytes;
}

// Starts the program in `directory` with this key script (may be empty).
// Returns "" or, for a script with a bad token, what is wrong with it.
EMSCRIPTEN_KEEPALIVE const char* vellorum_start(const char* directory, const char* script) {
    static std::string error;
    host::KeyScript parsed;
    error.clear();
    if (!host::parseKeyScript(script, parsed, error)) return error.c_str();
    pendingDirectory = directory;
    pendingScript = std::move(parsed);
    pending = true;
    EM_ASM({
        if (Module.page.startWaiter) {
            const wake = Module.page.startWaiter;
            Module.page.startWaiter = null;
            wake();
        }
    });
    return "";
}

} // extern "C"

int main() {
    for (;;) {
        if (!pending) pageWaitForStart();
        pending = false;
        const host::KeyScript script = std::move(pendingScript);
        // The loader, as in the other hosts: the report's own data set is in
        // place before the program is loaded, and a report whose data
        // cannot be used is refused before any screen.
        dataset::LoadedReport report;
        std::string refusal;
        if (!dataset::loadReportData(pendingDirectory, programPhotoFile, report, refusal)) {
            pageReport("", refusal.c_str());
            continue;
        }
        pageReport(report.title.c_str(), "");
        host::WebHost webHost(script, programPhotoFile, std::move(report.slideShows));
        platform::MachineConfig config;
        config.currentDirectory = pendingDirectory;
        config.programBytes = programImageBytes;
        config.renderSound = true; // mixed only while the page pulls sound
        int status = 0;
        {
            platform::Machine machine(webHost, config);
            RunThenLinger lingering(webHost, machine);
            status = machine.run(lingering);
        }
        webHost.flushConsole();
        if (!pending) pageEnded(status);
    }
}
