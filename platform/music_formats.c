/* The module formats of the sound card in the web build: libxmp's table of
 * loaders, cut down to the tracker modules the card plays (31-sample modules
 * with their channel tags, Startrekker's FLT, and the untagged 15-sample
 * kind). The page links it in place of the library's own table, so the
 * loaders of formats the program never meets stay out of the download. The
 * native build plays through the system's libxmp, table and all. */
#include <stddef.h>

/* libxmp's own header of its loader table (its src/, in the web build only). */
#include <format.h>

extern const struct format_loader libxmp_loader_mod;
extern const struct format_loader libxmp_loader_flt;
extern const struct format_loader libxmp_loader_st;

const struct format_loader* const format_loaders[] = {
    &libxmp_loader_mod,
    &libxmp_loader_flt,
    &libxmp_loader_st,
    NULL,
};

const char* const* format_list(void) {
    static const char* names[4];
    if (names[0] == NULL) {
        for (int i = 0; format_loaders[i] != NULL; i++)
            names[i] = format_loaders[i]->name;
    }
    return names;
}
