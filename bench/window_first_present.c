/* Preloaded into the window host by bench/window.sh: notes the wall-clock time
 * of the first picture handed to the window, so that the script can measure
 * from the start of the process to the first presented frame. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef struct SDL_Window SDL_Window;
typedef struct SDL_Rect SDL_Rect;

static int noted;

static void noteFirstPresent(void) {
    if (noted) return;
    noted = 1;
    const char* path = getenv("VELLORUM_FIRST_PRESENT_FILE");
    if (path == NULL) return;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    FILE* out = fopen(path, "w");
    if (out == NULL) return;
    fprintf(out, "%lld%09ld\n", (long long)now.tv_sec, now.tv_nsec);
    fclose(out);
}

int SDL_UpdateWindowSurface(SDL_Window* window) {
    static int (*real)(SDL_Window*);
    if (real == NULL) real = (int (*)(SDL_Window*))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface");
    int result = real(window);
    noteFirstPresent();
    return result;
}

int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
    static int (*real)(SDL_Window*, const SDL_Rect*, int);
    if (real == NULL)
        real = (int (*)(SDL_Window*, const SDL_Rect*, int))dlsym(RTLD_NEXT,
                                                                 "SDL_UpdateWindowSurfaceRects");
    int result = real(window, rects, count);
    noteFirstPresent();
    return result;
}
