// The wireframe emblem: a cube of byte cells in planes 1 and 2 of the
// sixteen-colour screen, erased and redrawn once per retrace while the text
// reader waits. Its state is set once, at the program's load (loadEmblem),
// and lives for the whole run: leaving the text pages and opening them again
// turns the cube on from where it stopped.
#include "dataset/tables.h"
#include "platform/vga.h"
#include "platform/vga_ports.h"
#include "shell/shell.h"
#include "textpages/textpages.h"

namespace {

struct EmblemState {
    uint8_t angle[3];      // a, b, c of the next frame
    uint8_t speed[3];      // added after every frame
    uint8_t shownAngle[3]; // a', b', c' of the frame on screen
    EmblemPoint drawPoints[8];
    EmblemPoint erasePoints[8];
};

EmblemState emblem;

constexpr int16_t CentreColumn = 39;
constexpr int16_t CentreRow = 134;
constexpr int16_t WindowColumns = ScreenRowBytes;
constexpr int16_t WindowRows = 200;

int16_t sine(uint8_t angle) {
    return data::EmblemSineTable[angle];
}
int16_t cosine(uint8_t angle) {
    return data::EmblemSineTable[angle + 64];
}

void plot(int16_t x, int16_t y, uint8_t value) {
    if (y < 0 || y >= WindowRows || x < 0 || x >= WindowColumns) return;
    vga::writeByte(static_cast<uint16_t>(ScreenRowBytes * y + x), value);
}

void drawEdges(const EmblemPoint points[8], uint8_t value) {
    for (const auto& edge : data::EmblemEdges) {
        const EmblemPoint& p = points[edge[0]];
        const EmblemPoint& q = points[edge[1]];
        drawEmblemLine(p.column, p.row, q.column, q.row, value);
    }
}

int16_t sign(int16_t v) {
    return static_cast<int16_t>((v > 0) - (v < 0));
}

} // namespace

void loadEmblem() {
    emblem = EmblemState{{0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {}, {}};
}

void projectEmblem(uint8_t a, uint8_t b, uint8_t c, EmblemPoint points[8]) {
    const int16_t sA = sine(a), cA = cosine(a);
    const int16_t sB = sine(b), cB = cosine(b);
    const int16_t sC = sine(c), cC = cosine(c);
    for (int i = 0; i < 8; ++i) {
        const int16_t x = data::EmblemVertices[i][0];
        const int16_t y = data::EmblemVertices[i][1];
        const int16_t z = data::EmblemVertices[i][2];
        // Every product and sum stays within 16 bits for this model; the
        // casts keep the results to 16 bits, as a 16-bit register holds them.
        const auto x1 = static_cast<int16_t>((x * cA - y * sA) >> 7);
        const auto y1 = static_cast<int16_t>((x * sA + y * cA) >> 7);
        const auto bigX = static_cast<int16_t>(x1 * cB - z * sB);
        const auto z1 = static_cast<int16_t>((z * cB + x1 * sB) >> 7);
        const auto bigY = static_cast<int16_t>(y1 * cC - z1 * sC);
        const auto d = static_cast<int16_t>(((y1 * sC + z1 * cC + 19200) >> 8) + 100);
        points[i].column = static_cast<int16_t>(bigX / d + CentreColumn);
        points[i].row = static_cast<int16_t>(bigY / d + CentreRow);
    }
}

void drawEmblemLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t value) {
    int16_t dx = static_cast<int16_t>(x2 - x1);
    int16_t dy = static_cast<int16_t>(y2 - y1);
    const int16_t sx = sign(dx);
    const int16_t sy = sign(dy);
    dx = static_cast<int16_t>(dx < 0 ? -dx : dx);
    dy = static_cast<int16_t>(dy < 0 ? -dy : dy);
    plot(x1, y1, value);
    plot(x2, y2, value);
    if (dx == 0 && dy == 0) return;
    int16_t x = x1;
    int16_t y = y1;
    if (dx > dy) {
        int16_t e = static_cast<int16_t>(dx >> 1);
        for (int16_t n = dx; n > 0; --n) {
            plot(x, y, value);
            e = static_cast<int16_t>(e + dy);
            x = static_cast<int16_t>(x + sx);
            if (e > dx) {
                e = static_cast<int16_t>(e - dx);
                y = static_cast<int16_t>(y + sy);
            }
        }
    } else {
        int16_t e = static_cast<int16_t>(dy >> 1);
        for (int16_t n = dy; n > 0; --n) {
            plot(x, y, value);
            e = static_cast<int16_t>(e + dx);
            y = static_cast<int16_t>(y + sy);
            if (e > dy) {
                e = static_cast<int16_t>(e - dy);
                x = static_cast<int16_t>(x + sx);
            }
        }
    }
}

void animateEmblemFrame() {
    vga::setMapMask(0x06); // planes 1 and 2
    projectEmblem(emblem.shownAngle[0], emblem.shownAngle[1], emblem.shownAngle[2],
                  emblem.erasePoints);
    drawEdges(emblem.erasePoints, 0x00);
    for (int i = 0; i < 3; ++i)
        emblem.shownAngle[i] = emblem.angle[i];
    projectEmblem(emblem.angle[0], emblem.angle[1], emblem.angle[2], emblem.drawPoints);
    drawEdges(emblem.drawPoints, 0xFF);
    for (int i = 0; i < 3; ++i)
        emblem.angle[i] = static_cast<uint8_t>(emblem.angle[i] + emblem.speed[i]);
}
