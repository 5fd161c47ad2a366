// The picture shown through X11 shared memory, enlarged into the window by
// whichever side costs less, the process and the server together: the X
// server through RENDER (the machine's picture handed over at its own
// size), or the host's own scaler into a window-sized image that the server
// only copies. Where no GPU backs the server, RENDER's enlarging runs on the
// server's CPU and costs it more than the copy and the host's repeating of
// the pixels together; on one that hands it to a GPU it costs next to
// nothing. Only whole factors are taken (pixels repeated exactly);
// everything else stays with the window host's own window surface.
#pragma once
#include "host/scaler.h"
#include "platform/machine.h"

#include <cstdint>
#include <memory>
#include <string>

namespace host {

class X11Picture {
  public:
    enum class Enlarger { Server, Host };

    // Null when the display lacks what this needs (MIT-SHM usable from this
    // machine, a 24-bit true-colour window). The server enlarges where it
    // has a GPU to do it on (DRI3 tells), the host everywhere else. Tests set
    // VELLORUM_X11_ENLARGE to "host" or "server" to take that side whatever
    // the server (the server's only where it has RENDER 0.6).
    static std::unique_ptr<X11Picture> open(void* display, unsigned long window);
    ~X11Picture();
    X11Picture(const X11Picture&) = delete;
    X11Picture& operator=(const X11Picture&) = delete;

    // Which side enlarges and why, for --stats.
    const std::string& choice() const;

    // The two pictures the machine is scanned out into, in the shared memory.
    platform::Picture& picture(int which);

    // Whether a picture of this size fills `fit` at whole factors.
    static bool takes(int pictureWidth, int pictureHeight, const Rect& fit);

    // Shows rows firstRow..lastRow of `shown` (one of the two pictures)
    // enlarged into `fit`; `whole` shows every row and blackens the rest of
    // a window of windowWidth x windowHeight. Nothing waits for the server:
    // it answers a request sent along with the frame's, and the answer is
    // taken when a picture or image it may still read is written again.
    // False when nothing could be shown (no memory for a larger image, and
    // no RENDER to fall back on): the caller draws it another way.
    // A `notBefore` (monotonic nanoseconds, at most a tenth of a second
    // ahead) holds the frame back in the server until then, where it has
    // the SYNC clock to hold it on.
    bool show(const platform::Picture& shown, int firstRow, int lastRow, const Rect& fit,
              bool whole, int windowWidth, int windowHeight, int64_t notBefore = 0);

    // How many frames can be made at one wake: the first is shown at once,
    // the others held back in the server until their time (on its SYNC
    // clock). 1 where it cannot hold them. Tests set VELLORUM_X11_HOLD to
    // "off" to show every frame as it comes.
    int framesAWake() const;

    // Until the server has shown every frame sent, those held back too:
    // before the window is drawn on another way, which nothing holds back.
    void finishShowing();

    // Before one of the two pictures is scanned into again: makes sure the
    // server has read what was shown from it (its answer has long come by
    // the next retrace, so this hardly ever waits).
    void beforeWriting(const platform::Picture& picture);

  private:
    X11Picture() = default;
    struct Resources;
    std::unique_ptr<Resources> x_;
};

} // namespace host
