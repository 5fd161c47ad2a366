#include "host/x11_picture.h"

#if defined(VELLORUM_X11_PICTURE)

#include "host/host_common.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>
#include <X11/extensions/sync.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/render.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>

namespace host {
namespace {

// X reports a refused request later, through a handler; while resources are
// made, a refusal means going without them.
bool refused = false;
int noteRefusal(Display*, XErrorEvent*) {
    refused = true;
    return 0;
}

// Sends what `make` asks for and waits for the server's word on it: false
// when it refused any of it.
template <typename Make> bool notRefused(Display* display, Make make) {
    XSync(display, False);
    refused = false;
    auto* previous = XSetErrorHandler(noteRefusal);
    make();
    XSync(display, False);
    XSetErrorHandler(previous);
    return !refused;
}

// What a request sent to the server may still be reading from.
constexpr unsigned ReadsPicture0 = 1;
constexpr unsigned ReadsPicture1 = 2;
constexpr unsigned ReadsImage0 = 4; // and the next bits up for the other images

// The most frames made at one wake: the first shown at once, the others
// held back in the server until their time. Each wake costs the process
// more than making a frame does on a virtual machine (some 40 µs there,
// against a frame's 100); more frames a wake would save less, and put the
// frames shown further behind the machine after a key ends a sleep early.
constexpr int MostFramesAWake = 3;
// The host's images take at most this much shared memory together: fewer
// frames a wake in the largest windows, where a frame's writing outweighs
// the wake anyway.
constexpr size_t MostImageBytes = 24u << 20;
constexpr unsigned ReadsImages = ((1u << MostFramesAWake) - 1) * ReadsImage0;

// Longer than this ahead, a frame is shown at once rather than held back:
// the server's clock is not what it was taken to be.
constexpr int64_t LongestHoldNanoseconds = 100'000'000;

// Memory shared with the server.
struct Segment {
    XShmSegmentInfo info{};
    bool attached = false;

    // False when either side cannot have it (a display on another machine
    // has the extension but not our memory).
    bool attach(Display* display, size_t bytes) {
        info.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (info.shmid < 0) return false;
        info.shmaddr = static_cast<char*>(shmat(info.shmid, nullptr, 0));
        if (info.shmaddr == reinterpret_cast<char*>(-1)) {
            info.shmaddr = nullptr;
            shmctl(info.shmid, IPC_RMID, nullptr);
            return false;
        }
        info.readOnly = False;
        bool taken = false;
        attached = notRefused(display, [&] { taken = XShmAttach(display, &info) != 0; }) && taken;
        // Freed once both sides have let go of it, whatever happens to either.
        shmctl(info.shmid, IPC_RMID, nullptr);
        return attached;
    }
    // The server's side goes with its next request; ours at once.
    void release(Display* display) {
        if (attached) XShmDetach(display, &info);
        attached = false;
        if (info.shmaddr != nullptr) shmdt(info.shmaddr);
        info.shmaddr = nullptr;
    }
};

} // namespace

// Made with Xlib on a connection of its own to SDL's display: a frame held
// back until its time holds back every request behind it on the connection,
// and SDL's own are not to wait for it. Each frame's requests go straight
// through the connection's XCB side, which sends them without Xlib's read
// for events after every flush.
struct X11Picture::Resources {
    Display* display = nullptr;
    xcb_connection_t* connection = nullptr;
    unsigned long window = 0;
    GC gc = nullptr;
    Segment pictureMemory;
    platform::Picture* pictures = nullptr; // two, in pictureMemory
    // The host's enlargement, as large as the window's fit: one for each
    // frame made at a wake, so that none is written while the server may
    // still be holding a frame back from it.
    Segment imageMemory[MostFramesAWake];
    uint32_t* image[MostFramesAWake] = {};
    int images = 1;
    int nextImage = 0;
    size_t imagePixels = 0;
    // The server's clock in milliseconds (SYNC's SERVERTIME counter), which
    // a frame can be held back on; None where there is none.
    XSyncCounter serverTime = None;
    int64_t serverAheadMilliseconds = 0; // its reading less our monotonic clock's
    Scaler scaler{Scaler::Stores::Cached};
    // RENDER's side (none without RENDER 0.6): a picture is put into the
    // pixmap as it is and enlarged from there into the window.
    Pixmap pixmap = 0;
    ::Picture source = 0;
    ::Picture target = 0;
    int factorX = 0; // the enlargement the source is set to
    int factorY = 0;
    Enlarger enlarger = Enlarger::Server;
    std::string choice;
    // Requests sent after a frame's, oldest first: their answers say the
    // server has done with what they follow.
    struct Unanswered {
        unsigned sequence;
        unsigned reads;
    };
    std::deque<Unanswered> unanswered;

    ~Resources() {
        if (display == nullptr) return;
        for (const Unanswered& request : unanswered)
            xcb_discard_reply(connection, request.sequence);
        // The server frees what was made on the connection when it closes;
        // what it may refuse on the way (the window already gone) is of no
        // consequence now.
        pictureMemory.release(display);
        for (Segment& segment : imageMemory)
            segment.release(display);
        auto* previous = XSetErrorHandler(noteRefusal);
        XCloseDisplay(display);
        XSetErrorHandler(previous);
    }

    unsigned readsPicture(const platform::Picture& picture) const {
        return &picture == &pictures[0] ? ReadsPicture0 : ReadsPicture1;
    }

    void answerAfter(unsigned reads) {
        unanswered.push_back({xcb_get_input_focus(connection).sequence, reads});
    }
    // Takes the answers that have come, without waiting for more.
    void takeAnswers() {
        while (!unanswered.empty()) {
            void* reply = nullptr;
            xcb_generic_error_t* error = nullptr;
            if (xcb_poll_for_reply(connection, unanswered.front().sequence, &reply, &error) == 0)
                return;
            std::free(reply);
            std::free(error);
            unanswered.pop_front();
        }
    }
    // Until the server has done with every request reading from `reads`.
    void waitUntilRead(unsigned reads) {
        auto last = std::find_if(unanswered.rbegin(), unanswered.rend(),
                                 [&](const Unanswered& u) { return (u.reads & reads) != 0; });
        if (last == unanswered.rend()) return;
        for (auto count = unanswered.rend() - last; count > 0; --count) {
            std::free(xcb_wait_for_reply(connection, unanswered.front().sequence, nullptr));
            unanswered.pop_front();
        }
    }
    // Room for the host's enlargement of `pixels` pixels, in each image.
    bool haveImage(size_t pixels) {
        if (pixels <= imagePixels) return true;
        waitUntilRead(ReadsImages);
        imagePixels = 0;
        for (int i = 0; i < MostFramesAWake; ++i) {
            imageMemory[i].release(display);
            image[i] = nullptr;
        }
        const size_t bytes = pixels * sizeof(uint32_t);
        images =
            serverTime == None
                ? 1
                : static_cast<int>(std::clamp<size_t>(MostImageBytes / bytes, 1, MostFramesAWake));
        for (int i = 0; i < images; ++i) {
            if (!imageMemory[i].attach(display, bytes)) {
                imageMemory[i].release(display);
                if (i == 0) return false;
                images = i; // fewer frames held back at a time
                break;
            }
            image[i] = reinterpret_cast<uint32_t*>(imageMemory[i].info.shmaddr);
        }
        nextImage = 0;
        imagePixels = pixels;
        return true;
    }

    int framesAWake() const {
        if (serverTime == None) return 1;
        // The two pictures take turns, and the one scanned into next must
        // have been read: a frame shown at once is read only a moment later.
        return enlarger == Enlarger::Host ? images : 2;
    }

    // Finds the server's clock and how far it is from ours.
    void findServerTime() {
        int eventBase = 0;
        int errorBase = 0;
        int major = 0;
        int minor = 0;
        if (!XSyncQueryExtension(display, &eventBase, &errorBase) ||
            !XSyncInitialize(display, &major, &minor))
            return;
        int count = 0;
        XSyncSystemCounter* counters = XSyncListSystemCounters(display, &count);
        XSyncCounter found = None;
        for (int i = 0; i < count; ++i)
            if (std::strcmp(counters[i].name, "SERVERTIME") == 0) found = counters[i].counter;
        if (counters != nullptr) XSyncFreeSystemCounterList(counters);
        if (found == None) return;
        XSyncValue value{};
        const int64_t before = monotonicNow();
        if (XSyncQueryCounter(display, found, &value) == 0) return;
        const int64_t after = monotonicNow();
        const int64_t reading = static_cast<int64_t>(
            static_cast<uint64_t>(XSyncValueHigh32(value)) << 32 | XSyncValueLow32(value));
        serverAheadMilliseconds = reading - (before + after) / 2 / 1'000'000;
        serverTime = found;
    }

    // The requests sent after this wait until the server's clock reaches
    // `when` (our monotonic nanoseconds).
    void holdUntil(int64_t when) {
        const int64_t ahead = when - monotonicNow();
        if (serverTime == None || ahead <= 0 || ahead > LongestHoldNanoseconds) return;
        const int64_t at = (when + 500'000) / 1'000'000 + serverAheadMilliseconds;
        XSyncWaitCondition condition{};
        condition.trigger.counter = serverTime;
        condition.trigger.value_type = XSyncAbsolute;
        XSyncIntsToValue(&condition.trigger.wait_value, static_cast<unsigned>(at & 0xFFFFFFFF),
                         static_cast<int>(at >> 32));
        condition.trigger.test_type = XSyncPositiveComparison;
        XSyncIntsToValue(&condition.event_threshold, 0, 0);
        // Xlib hands its buffered request to XCB before XCB sends the next
        // of the frame's, so it goes first.
        XSyncAwait(display, &condition, 1);
    }

    void setFactors(int x, int y) {
        if (x == factorX && y == factorY) return;
        // Each target pixel from the source pixel under its centre.
        const xcb_render_transform_t shrink = {XDoubleToFixed(1.0 / x), 0, 0, 0,
                                               XDoubleToFixed(1.0 / y), 0, 0, 0,
                                               XDoubleToFixed(1.0)};
        xcb_render_set_picture_transform(connection, static_cast<xcb_render_picture_t>(source),
                                         shrink);
        factorX = x;
        factorY = y;
    }

    // Rows first..first+rows-1 of `shown` into the pixmap.
    void putPicture(const platform::Picture& shown, int first, int rows) {
        // The picture's rows lie back to back in the shared memory.
        const auto offset = static_cast<uint32_t>(reinterpret_cast<const char*>(shown.pixels) -
                                                  pictureMemory.info.shmaddr);
        xcb_shm_put_image(connection, static_cast<xcb_drawable_t>(pixmap),
                          static_cast<xcb_gcontext_t>(XGContextFromGC(gc)),
                          static_cast<uint16_t>(shown.width), static_cast<uint16_t>(shown.height),
                          0, static_cast<uint16_t>(first), static_cast<uint16_t>(shown.width),
                          static_cast<uint16_t>(rows), 0, static_cast<int16_t>(first), 24,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, 0,
                          static_cast<xcb_shm_seg_t>(pictureMemory.info.shmseg), offset);
    }
    // Rows first..end-1 of the host's enlargement, `width` x `height`, into
    // the window with its top left at x, y.
    void putImage(int which, int width, int height, int first, int end, int x, int y) {
        xcb_shm_put_image(connection, static_cast<xcb_drawable_t>(window),
                          static_cast<xcb_gcontext_t>(XGContextFromGC(gc)),
                          static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0,
                          static_cast<uint16_t>(first), static_cast<uint16_t>(width),
                          static_cast<uint16_t>(end - first), static_cast<int16_t>(x),
                          static_cast<int16_t>(y + first), 24, XCB_IMAGE_FORMAT_Z_PIXMAP, 0,
                          static_cast<xcb_shm_seg_t>(imageMemory[which].info.shmseg), 0);
    }
};

std::unique_ptr<X11Picture> X11Picture::open(void* displayHandle, unsigned long window) {
    auto* shared = static_cast<Display*>(displayHandle);
    if (shared == nullptr || window == 0) return nullptr;
    std::unique_ptr<X11Picture> self(new X11Picture);
    self->x_ = std::make_unique<Resources>();
    Resources& x = *self->x_;
    x.display = XOpenDisplay(DisplayString(shared));
    Display* display = x.display;
    if (display == nullptr) return nullptr;
    if (!XShmQueryExtension(display)) return nullptr;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0) return nullptr;
    Visual* visual = attributes.visual;
    // SDL takes a direct-colour visual where there is one (for gamma ramps),
    // with the identity map unless asked otherwise: the pixels are the same.
    const bool direct = visual->c_class == TrueColor || visual->c_class == DirectColor;
    if (attributes.depth != 24 || !direct || visual->red_mask != 0xFF0000 ||
        visual->green_mask != 0x00FF00 || visual->blue_mask != 0x0000FF)
        return nullptr;
    // The pictures are put as they lie: four bytes a pixel, rows back to back.
    {
        XShmSegmentInfo unused{};
        XImage* image = XShmCreateImage(display, visual, 24, ZPixmap, nullptr, &unused,
                                        platform::Picture::MaxWidth, platform::Picture::MaxHeight);
        if (image == nullptr) return nullptr;
        const bool laidOut = image->bits_per_pixel == 32 &&
                             image->bytes_per_line == platform::Picture::MaxWidth * 4 &&
                             image->byte_order == LSBFirst;
        XDestroyImage(image);
        if (!laidOut) return nullptr;
    }
    // Transforms and filters came with RENDER 0.6.
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    XRenderPictFormat* format = nullptr;
    if (XRenderQueryExtension(display, &eventBase, &errorBase) &&
        XRenderQueryVersion(display, &major, &minor) != 0 && (major > 0 || minor >= 6))
        format = XRenderFindVisualFormat(display, visual);

    x.connection = XGetXCBConnection(display);
    x.window = window;
    if (!x.pictureMemory.attach(display, 2 * sizeof(platform::Picture))) return nullptr;
    x.pictures = reinterpret_cast<platform::Picture*>(x.pictureMemory.info.shmaddr);
    new (&x.pictures[0]) platform::Picture;
    new (&x.pictures[1]) platform::Picture;

    const bool made = notRefused(display, [&] {
        XGCValues values{};
        values.graphics_exposures = False;
        values.foreground = 0; // the borders' black
        x.gc = XCreateGC(display, window, GCGraphicsExposures | GCForeground, &values);
        if (format == nullptr) return;
        x.pixmap = XCreatePixmap(display, window, platform::Picture::MaxWidth,
                                 platform::Picture::MaxHeight, 24);
        x.source = XRenderCreatePicture(display, x.pixmap, format, 0, nullptr);
        x.target = XRenderCreatePicture(display, window, format, 0, nullptr);
        XRenderSetPictureFilter(display, x.source, FilterNearest, nullptr, 0);
    });
    if (!made) return nullptr;

    const char* asked = std::getenv("VELLORUM_X11_ENLARGE");
    const std::string wanted = asked != nullptr ? asked : "";
    int dri3[3] = {};
    if (format == nullptr) {
        x.enlarger = Enlarger::Host;
        x.choice = "by the host: the X server has no RENDER 0.6";
    } else if (wanted == "host" || wanted == "server") {
        x.enlarger = wanted == "host" ? Enlarger::Host : Enlarger::Server;
        x.choice = std::string(wanted == "host" ? "by the host" : "by the X server (RENDER)") +
                   ", as VELLORUM_X11_ENLARGE asks";
    } else if (XQueryExtension(display, "DRI3", &dri3[0], &dri3[1], &dri3[2])) {
        // A server that hands buffers to clients' GPUs draws on one itself.
        x.enlarger = Enlarger::Server;
        x.choice = "by the X server (RENDER): it has DRI3, a GPU to enlarge on";
    } else {
        x.enlarger = Enlarger::Host;
        x.choice = "by the host: the X server has no DRI3, and RENDER would enlarge on its CPU";
    }
    // The image as large as the window is now; a larger window makes it anew.
    const size_t windowPixels = static_cast<size_t>(std::max(attributes.width, 1)) *
                                static_cast<size_t>(std::max(attributes.height, 1));
    const char* hold = std::getenv("VELLORUM_X11_HOLD");
    if (hold == nullptr || std::strcmp(hold, "off") != 0) x.findServerTime();
    if (x.enlarger == Enlarger::Host && !x.haveImage(windowPixels)) {
        if (format == nullptr) return nullptr;
        x.enlarger = Enlarger::Server;
        x.choice = "by the X server (RENDER): no shared memory for the host's enlargement";
    }
    return self;
}

X11Picture::~X11Picture() = default;

const std::string& X11Picture::choice() const {
    return x_->choice;
}

platform::Picture& X11Picture::picture(int which) {
    return x_->pictures[which & 1];
}

bool X11Picture::takes(int pictureWidth, int pictureHeight, const Rect& fit) {
    return pictureWidth > 0 && pictureHeight > 0 && pictureWidth <= platform::Picture::MaxWidth &&
           pictureHeight <= platform::Picture::MaxHeight && fit.width >= pictureWidth &&
           fit.height >= pictureHeight && fit.width % pictureWidth == 0 &&
           fit.height % pictureHeight == 0;
}

bool X11Picture::show(const platform::Picture& shown, int firstRow, int lastRow, const Rect& fit,
                      bool whole, int windowWidth, int windowHeight, int64_t notBefore) {
    Resources& x = *x_;
    const int height = shown.height;
    if (whole) {
        firstRow = 0;
        lastRow = height - 1;
    }
    firstRow = std::max(firstRow, 0);
    lastRow = std::min(lastRow, height - 1);
    if (firstRow > lastRow) return true;
    x.takeAnswers();
    if (x.enlarger == Enlarger::Host && !x.haveImage(static_cast<size_t>(fit.width) * fit.height)) {
        if (x.source == 0) return false;
        x.enlarger = Enlarger::Server; // what the server can still do
        x.choice += "; then by the X server: no shared memory for a larger window";
        whole = true;
        firstRow = 0;
        lastRow = height - 1;
    }
    if (notBefore != 0) x.holdUntil(notBefore);
    if (whole) {
        const xcb_rectangle_t borders[4] = {
            {0, 0, static_cast<uint16_t>(windowWidth), static_cast<uint16_t>(fit.y)},
            {0, static_cast<int16_t>(fit.y + fit.height), static_cast<uint16_t>(windowWidth),
             static_cast<uint16_t>(std::max(windowHeight - fit.y - fit.height, 0))},
            {0, static_cast<int16_t>(fit.y), static_cast<uint16_t>(fit.x),
             static_cast<uint16_t>(fit.height)},
            {static_cast<int16_t>(fit.x + fit.width), static_cast<int16_t>(fit.y),
             static_cast<uint16_t>(std::max(windowWidth - fit.x - fit.width, 0)),
             static_cast<uint16_t>(fit.height)}};
        xcb_poly_fill_rectangle(x.connection, static_cast<xcb_drawable_t>(x.window),
                                static_cast<xcb_gcontext_t>(XGContextFromGC(x.gc)), 4, borders);
    }
    if (x.enlarger == Enlarger::Host) {
        // Each image holds only the rows last scaled into it, and only those
        // are sent from it.
        const int which = x.nextImage;
        x.nextImage = (which + 1) % x.images;
        const unsigned reads = ReadsImage0 << which;
        x.waitUntilRead(reads);
        const Scaler::Rows rows =
            x.scaler.scale(shown.pixels, shown.width, height, x.image[which], fit.width, fit.width,
                           fit.height, firstRow, lastRow);
        if (rows.end > rows.first)
            x.putImage(which, fit.width, fit.height, rows.first, rows.end, fit.x, fit.y);
        x.answerAfter(reads);
    } else {
        const int rows = lastRow - firstRow + 1;
        x.putPicture(shown, firstRow, rows);
        const int factorY = fit.height / height;
        x.setFactors(fit.width / shown.width, factorY);
        xcb_render_composite(
            x.connection, XCB_RENDER_PICT_OP_SRC, static_cast<xcb_render_picture_t>(x.source),
            XCB_RENDER_PICTURE_NONE, static_cast<xcb_render_picture_t>(x.target), 0,
            static_cast<int16_t>(firstRow * factorY), 0, 0, static_cast<int16_t>(fit.x),
            static_cast<int16_t>(fit.y + firstRow * factorY), static_cast<uint16_t>(fit.width),
            static_cast<uint16_t>(rows * factorY));
        x.answerAfter(x.readsPicture(shown));
    }
    xcb_flush(x.connection);
    return true;
}

void X11Picture::beforeWriting(const platform::Picture& picture) {
    Resources& x = *x_;
    x.waitUntilRead(x.readsPicture(picture));
}

int X11Picture::framesAWake() const {
    return x_->framesAWake();
}

void X11Picture::finishShowing() {
    x_->waitUntilRead(ReadsPicture0 | ReadsPicture1 | ReadsImages);
}

} // namespace host

#else

namespace host {

struct X11Picture::Resources {};

std::unique_ptr<X11Picture> X11Picture::open(void*, unsigned long) {
    return nullptr;
}

X11Picture::~X11Picture() = default;

platform::Picture& X11Picture::picture(int) {
    static platform::Picture none; // never asked for: open() gives no picture here
    return none;
}

bool X11Picture::takes(int, int, const Rect&) {
    return false;
}

bool X11Picture::show(const platform::Picture&, int, int, const Rect&, bool, int, int, int64_t) {
    return false;
}

const std::string& X11Picture::choice() const {
    static const std::string none;
    return none;
}

void X11Picture::beforeWriting(const platform::Picture&) {}

int X11Picture::framesAWake() const {
    return 1;
}

void X11Picture::finishShowing() {}

} // namespace host

#endif
