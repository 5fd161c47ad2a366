// Renders a module to a 44100 Hz 16-bit stereo WAV the way the sound card
// plays it (linear interpolation, half stereo separation), and reports where
// the song first loops and how loud it is.
// Usage: modwav IN.mod OUT.wav [SECONDS]   (default: once through, plus 10 s)
#include <xmp.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Shifts the bytes out low end first, so the file comes out little-endian, as WAV requires,
// whatever the host's byte order.
void put32(FILE* f, uint32_t v) {
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    std::fwrite(b, 1, 4, f);
}
void put16(FILE* f, uint16_t v) {
    const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    std::fwrite(b, 1, 2, f);
}

bool writeWav(const char* path, const std::vector<int16_t>& pcm) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    const uint32_t bytes = static_cast<uint32_t>(pcm.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    // The RIFF size counts everything after this field: 4 bytes for "WAVE", 24 for the format
    // chunk, 8 for the data chunk's header, then the samples.
    put32(f, 36 + bytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    put32(f, 16);
    put16(f, 1);
    put16(f, 2);
    put32(f, 44100);
    put32(f, 44100 * 4);
    put16(f, 4);
    put16(f, 16);
    std::fwrite("data", 1, 4, f);
    put32(f, bytes);
    for (int16_t s : pcm)
        put16(f, static_cast<uint16_t>(s));
    return std::fclose(f) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: modwav IN.mod OUT.wav [SECONDS]\n");
        return 2;
    }
    const double seconds = argc > 3 ? std::atof(argv[3]) : 0;
    xmp_context ctx = xmp_create_context();
    if (xmp_load_module(ctx, argv[1]) < 0) {
        std::fprintf(stderr, "modwav: cannot load %s\n", argv[1]);
        return 1;
    }
    // Format flags of 0 ask for signed 16-bit stereo; the cast of the frame buffer and every
    // division by 2 below depend on that.
    xmp_start_player(ctx, 44100, 0);
    xmp_set_player(ctx, XMP_PLAYER_INTERP, XMP_INTERP_LINEAR);
    xmp_set_player(ctx, XMP_PLAYER_MIX, 50);

    std::vector<int16_t> pcm;
    double loopAt = -1;
    int loopPosition = -1;
    while (true) {
        if (xmp_play_frame(ctx) < 0) break;
        xmp_frame_info fi;
        xmp_get_frame_info(ctx, &fi);
        // Runs before this frame's samples are appended, so the time marks where the looping frame
        // starts; loopAt then stays set and later loops are ignored.
        if (loopAt < 0 && fi.loop_count > 0) {
            loopAt = pcm.size() / 2 / 44100.0;
            loopPosition = fi.pos;
        }
        const int16_t* b = static_cast<const int16_t*>(fi.buffer);
        // buffer_size is in bytes, so half of it is the number of 16-bit values.
        pcm.insert(pcm.end(), b, b + fi.buffer_size / 2);
        const double t = pcm.size() / 2 / 44100.0;
        // A positive SECONDS alone decides the length; otherwise rendering runs ten seconds past
        // the first loop. Text that atof cannot read gives 0 and so the default.
        if (seconds > 0 ? t >= seconds : loopAt >= 0 && t >= loopAt + 10) break;
        // Ends a song that never reports a loop, and also caps SECONDS, at about twenty minutes.
        if (t > 1200) break;
    }
    xmp_end_player(ctx);
    xmp_release_module(ctx);
    xmp_free_context(ctx);

    int peak = 0;
    double sum = 0;
    size_t clipped = 0;
    for (int16_t s : pcm) {
        // Widening to int first lets -32768 count as 32768, which int16_t cannot hold.
        peak = std::max(peak, std::abs(static_cast<int>(s)));
        sum += double(s) * s;
        clipped += s == 32767 || s == -32768;
    }
    // The longest stretch where both channels stay below -60 dBFS.
    size_t quiet = 0, longestQuiet = 0;
    // Steps by stereo frame, so the count divides by 44100 directly. -60 dBFS is 32768 / 1000,
    // about 32.8, hence the limit of 33.
    for (size_t i = 0; i + 1 < pcm.size(); i += 2) {
        if (std::abs(pcm[i]) < 33 && std::abs(pcm[i + 1]) < 33)
            longestQuiet = std::max(longestQuiet, ++quiet);
        else
            quiet = 0;
    }
    // The divisor of at least 1 keeps an empty render from dividing by zero.
    const double rms = std::sqrt(sum / std::max<size_t>(1, pcm.size())) / 32768.0;
    std::printf("rendered %.2f s; first loop at %.2f s back to order %d\n",
                pcm.size() / 2 / 44100.0, loopAt, loopPosition);
    std::printf("peak %.2f dBFS, RMS %.2f dBFS, %zu clipped samples, longest near-silence %.2f s\n",
                20 * std::log10(std::max(1, peak) / 32768.0), 20 * std::log10(rms), clipped,
                longestQuiet / 44100.0);
    return writeWav(argv[2], pcm) ? 0 : 1;
}
