// The picture shown through the X server's RENDER extension: the machine's
// picture is scanned out into memory shared with the server, which takes it
// at its own size and enlarges it into the window. Only whole factors are taken (pixels
// repeated exactly); everything else stays with the window host's own scaler.
#pragma once
#include "host/scaler.h"
#include "platform/machine.h"

#include <cstdint>
#include <memory>

namespace host {

class X11Picture {
  public:
    // Null when the display lacks what this needs (RENDER, MIT-SHM usable
    // from this machine, a 24-bit true-colour window).
    static std::unique_ptr<X11Picture> open(void* display, unsigned long window);
    ~X11Picture();
    X11Picture(const X11Picture&) = delete;
    X11Picture& operator=(const X11Picture&) = delete;

    // The two pictures the machine is scanned out into, in the shared memory.
    platform::Picture& picture(int which);

    // Whether a picture of this size fills `fit` at whole factors.
    static bool takes(int pictureWidth, int pictureHeight, const Rect& fit);

    // Shows rows firstRow..lastRow of `shown` (one of the two pictures)
    // enlarged into `fit`; `whole` shows every row and blackens the rest of
    // a window of windowWidth x windowHeight. The server reads the picture
    // later: see beforeWriting.
    void show(const platform::Picture& shown, int firstRow, int lastRow, const Rect& fit,
              bool whole, int windowWidth, int windowHeight);

    // Before one of the two pictures is scanned into again: waits until the
    // server has read what was shown from it. The pictures take turns, so
    // one wait covers the other picture's last showing too, and only every
    // other picture waits.
    void beforeWriting(const platform::Picture& picture);

  private:
    X11Picture() = default;
    struct Resources;
    std::unique_ptr<Resources> x_;
};

} // namespace host
