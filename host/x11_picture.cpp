#include "host/x11_picture.h"

#if defined(VELLORUM_X11_PICTURE)

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/render.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace host {

// Made with Xlib, as SDL's display connection is; each frame's requests go
// straight through that connection's XCB side, which sends them without
// Xlib's read for events after every flush.
struct X11Picture::Resources {
    Display* display = nullptr;
    xcb_connection_t* connection = nullptr;
    XShmSegmentInfo segment{};
    platform::Picture* pictures = nullptr; // two, in the shared memory
    bool attached = false;
    Pixmap pixmap = 0;
    GC gc = nullptr;
    ::Picture source = 0;
    ::Picture target = 0;
    int factorX = 0; // the enlargement the source is set to
    int factorY = 0;
    bool unread[2] = {}; // shown from, perhaps not yet read by the server

    ~Resources() {
        if (display == nullptr) return;
        if (target != 0) XRenderFreePicture(display, target);
        if (source != 0) XRenderFreePicture(display, source);
        if (gc != nullptr) XFreeGC(display, gc);
        if (pixmap != 0) XFreePixmap(display, pixmap);
        if (attached) XShmDetach(display, &segment);
        XSync(display, False);
        if (segment.shmaddr != nullptr && segment.shmaddr != reinterpret_cast<char*>(-1))
            shmdt(segment.shmaddr);
    }
};

namespace {

// X reports a refused request later, through a handler; while resources are
// made, a refusal means going without them.
bool refused = false;
int noteRefusal(Display*, XErrorEvent*) {
    refused = true;
    return 0;
}

} // namespace

std::unique_ptr<X11Picture> X11Picture::open(void* displayHandle, unsigned long window) {
    auto* display = static_cast<Display*>(displayHandle);
    if (display == nullptr || window == 0) return nullptr;
    int eventBase = 0;
    int errorBase = 0;
    if (!XRenderQueryExtension(display, &eventBase, &errorBase) || !XShmQueryExtension(display))
        return nullptr;
    // Transforms and filters came with RENDER 0.6.
    int major = 0;
    int minor = 0;
    if (XRenderQueryVersion(display, &major, &minor) == 0 || (major == 0 && minor < 6))
        return nullptr;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0) return nullptr;
    Visual* visual = attributes.visual;
    // SDL takes a direct-colour visual where there is one (for gamma ramps),
    // with the identity map unless asked otherwise: the pixels are the same.
    const bool direct = visual->c_class == TrueColor || visual->c_class == DirectColor;
    if (attributes.depth != 24 || !direct || visual->red_mask != 0xFF0000 ||
        visual->green_mask != 0x00FF00 || visual->blue_mask != 0x0000FF)
        return nullptr;
    XRenderPictFormat* format = XRenderFindVisualFormat(display, visual);
    if (format == nullptr) return nullptr;

    std::unique_ptr<X11Picture> self(new X11Picture);
    self->x_ = std::make_unique<Resources>();
    Resources& x = *self->x_;
    x.display = display;
    x.connection = XGetXCBConnection(display);
    constexpr int Width = platform::Picture::MaxWidth;
    constexpr int Height = platform::Picture::MaxHeight;
    // The pictures are put as they lie: four bytes a pixel, rows back to back.
    XImage* image =
        XShmCreateImage(display, visual, 24, ZPixmap, nullptr, &x.segment, Width, Height);
    if (image == nullptr) return nullptr;
    const bool laidOut = image->bits_per_pixel == 32 && image->bytes_per_line == Width * 4 &&
                         image->byte_order == LSBFirst;
    XDestroyImage(image);
    if (!laidOut) return nullptr;
    x.segment.shmid = shmget(IPC_PRIVATE, 2 * sizeof(platform::Picture), IPC_CREAT | 0600);
    if (x.segment.shmid < 0) return nullptr;
    x.segment.shmaddr = static_cast<char*>(shmat(x.segment.shmid, nullptr, 0));
    if (x.segment.shmaddr == reinterpret_cast<char*>(-1)) {
        shmctl(x.segment.shmid, IPC_RMID, nullptr);
        return nullptr;
    }
    x.pictures = reinterpret_cast<platform::Picture*>(x.segment.shmaddr);
    new (&x.pictures[0]) platform::Picture;
    new (&x.pictures[1]) platform::Picture;
    x.segment.readOnly = False;

    XSync(display, False);
    refused = false;
    auto* previous = XSetErrorHandler(noteRefusal);
    x.attached = XShmAttach(display, &x.segment) != 0;
    XSync(display, False);
    // Freed once both sides have let go of it, whatever happens to either.
    shmctl(x.segment.shmid, IPC_RMID, nullptr);
    if (x.attached && !refused) {
        x.pixmap = XCreatePixmap(display, window, Width, Height, 24);
        XGCValues values{};
        values.graphics_exposures = False;
        x.gc = XCreateGC(display, x.pixmap, GCGraphicsExposures, &values);
        x.source = XRenderCreatePicture(display, x.pixmap, format, 0, nullptr);
        x.target = XRenderCreatePicture(display, window, format, 0, nullptr);
        XRenderSetPictureFilter(display, x.source, FilterNearest, nullptr, 0);
        XSync(display, False);
    }
    XSetErrorHandler(previous);
    if (!x.attached || refused) {
        // A display on another machine has the extension but not our memory.
        x.attached = x.attached && !refused;
        return nullptr;
    }
    return self;
}

X11Picture::~X11Picture() = default;

platform::Picture& X11Picture::picture(int which) {
    return x_->pictures[which & 1];
}

bool X11Picture::takes(int pictureWidth, int pictureHeight, const Rect& fit) {
    return pictureWidth > 0 && pictureHeight > 0 && pictureWidth <= platform::Picture::MaxWidth &&
           pictureHeight <= platform::Picture::MaxHeight && fit.width >= pictureWidth &&
           fit.height >= pictureHeight && fit.width % pictureWidth == 0 &&
           fit.height % pictureHeight == 0;
}

void X11Picture::show(const platform::Picture& shown, int firstRow, int lastRow, const Rect& fit,
                      bool whole, int windowWidth, int windowHeight) {
    Resources& x = *x_;
    const int width = shown.width;
    const int height = shown.height;
    if (whole) {
        firstRow = 0;
        lastRow = height - 1;
    }
    firstRow = std::max(firstRow, 0);
    lastRow = std::min(lastRow, height - 1);
    if (firstRow > lastRow) return;
    const int rows = lastRow - firstRow + 1;
    // The picture's rows lie back to back in the shared memory.
    const auto offset =
        static_cast<uint32_t>(reinterpret_cast<const char*>(shown.pixels) - x.segment.shmaddr);
    xcb_shm_put_image(x.connection, static_cast<xcb_drawable_t>(x.pixmap),
                      static_cast<xcb_gcontext_t>(XGContextFromGC(x.gc)),
                      static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0,
                      static_cast<uint16_t>(firstRow), static_cast<uint16_t>(width),
                      static_cast<uint16_t>(rows), 0, static_cast<int16_t>(firstRow), 24,
                      XCB_IMAGE_FORMAT_Z_PIXMAP, 0, static_cast<xcb_shm_seg_t>(x.segment.shmseg),
                      offset);

    const int factorX = fit.width / width;
    const int factorY = fit.height / height;
    const auto source = static_cast<xcb_render_picture_t>(x.source);
    const auto target = static_cast<xcb_render_picture_t>(x.target);
    if (factorX != x.factorX || factorY != x.factorY) {
        // Each target pixel from the source pixel under its centre.
        const xcb_render_transform_t shrink = {XDoubleToFixed(1.0 / factorX),
                                               0,
                                               0,
                                               0,
                                               XDoubleToFixed(1.0 / factorY),
                                               0,
                                               0,
                                               0,
                                               XDoubleToFixed(1.0)};
        xcb_render_set_picture_transform(x.connection, source, shrink);
        x.factorX = factorX;
        x.factorY = factorY;
    }
    if (whole) {
        const xcb_render_color_t black{0, 0, 0, 0xFFFF};
        const xcb_rectangle_t borders[4] = {
            {0, 0, static_cast<uint16_t>(windowWidth), static_cast<uint16_t>(fit.y)},
            {0, static_cast<int16_t>(fit.y + fit.height), static_cast<uint16_t>(windowWidth),
             static_cast<uint16_t>(std::max(windowHeight - fit.y - fit.height, 0))},
            {0, static_cast<int16_t>(fit.y), static_cast<uint16_t>(fit.x),
             static_cast<uint16_t>(fit.height)},
            {static_cast<int16_t>(fit.x + fit.width), static_cast<int16_t>(fit.y),
             static_cast<uint16_t>(std::max(windowWidth - fit.x - fit.width, 0)),
             static_cast<uint16_t>(fit.height)}};
        xcb_render_fill_rectangles(x.connection, XCB_RENDER_PICT_OP_SRC, target, black, 4, borders);
    }
    xcb_render_composite(x.connection, XCB_RENDER_PICT_OP_SRC, source, XCB_RENDER_PICTURE_NONE,
                         target, 0, static_cast<int16_t>(firstRow * factorY), 0, 0,
                         static_cast<int16_t>(fit.x),
                         static_cast<int16_t>(fit.y + firstRow * factorY),
                         static_cast<uint16_t>(fit.width), static_cast<uint16_t>(rows * factorY));
    xcb_flush(x.connection);
    x.unread[&shown == &x.pictures[0] ? 0 : 1] = true;
}

void X11Picture::beforeWriting(const platform::Picture& picture) {
    Resources& x = *x_;
    const int which = &picture == &x.pictures[0] ? 0 : 1;
    if (!x.unread[which]) return;
    // Any reply comes after the server has done with the requests before it.
    std::free(xcb_get_input_focus_reply(x.connection, xcb_get_input_focus(x.connection), nullptr));
    x.unread[0] = x.unread[1] = false;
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

void X11Picture::show(const platform::Picture&, int, int, const Rect&, bool, int, int) {}

void X11Picture::beforeWriting(const platform::Picture&) {}

} // namespace host

#endif
