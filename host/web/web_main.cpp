// vellorum in a browser page: waits for the page to name the folder of a
// report (and a key script), runs the program on it, and waits again. A new
// request ends the run in progress at its next retrace. Once the program has
// ended, its last screen stays on show, as in the window, until the page
// starts a report again.
#include "dataset/data_set.h"
#include "dataset/loader.h"
#include "dataset/photo_record.h"
#include "host/web/web_host.h"
#include "shell/program.h"

#include <emscripten.h>

#include <cstdint>
#include <iterator>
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

bool pending = false;
std::string pendingDirectory;
host::KeyScript pendingScript;

host::WebHost* lingeringHost = nullptr;
platform::Machine* lingeringMachine = nullptr;

// The entry that Machine::run calls: the program's own, then its last screen
// kept on show (the machine runs on, its cursor blinking) until the page
// asks for another run, which ends this one at a retrace.
void entryThenLinger() {
    try {
        programEntry();
    } catch (const platform::ProgramExit& exit) {
        if (pending) throw;
        lingeringHost->flushConsole();
        pageEnded(exit.status);
        for (;;)
            lingeringMachine->runToNextRetrace();
    }
}

} // namespace

bool host::webStopWanted() {
    return pending;
}

extern "C" {

// What the page needs to know of the files it hands over: the names the
// program opens them by, the size of one photo record, and the bytes a data
// chunk begins with.
EMSCRIPTEN_KEEPALIVE const char* vellorum_photo_file() {
    return programPhotoFile;
}
EMSCRIPTEN_KEEPALIVE const char* vellorum_module_file() {
    return programModuleFile;
}
EMSCRIPTEN_KEEPALIVE uint32_t vellorum_record_bytes() {
    return data::PhotoRecordBytes;
}
EMSCRIPTEN_KEEPALIVE const char* vellorum_chunk_magic() {
    static const std::string magic(std::begin(data::ChunkMagic), std::end(data::ChunkMagic));
    return magic.c_str();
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
        host::LoadedReport report;
        std::string refusal;
        if (!host::loadReportData(pendingDirectory, programPhotoFile, report, refusal)) {
            pageReport("", refusal.c_str());
            continue;
        }
        pageReport(report.title.c_str(), "");
        host::WebHost webHost(script);
        platform::MachineConfig config;
        config.currentDirectory = pendingDirectory;
        config.programBytes = programImageBytes;
        config.renderSound = true; // mixed only while the page pulls sound
        int status = 0;
        {
            platform::Machine machine(webHost, config);
            lingeringHost = &webHost;
            lingeringMachine = &machine;
            status = machine.run(loadProgram, entryThenLinger);
            lingeringHost = nullptr;
            lingeringMachine = nullptr;
        }
        webHost.flushConsole();
        if (!pending) pageEnded(status);
    }
}
