// Bringing a photo of any size to the record's 320x200.
#pragma once
#include "vlt/image_io.h"

namespace vlt {

enum class Framing {
    Crop, // fill the frame: cut to 16:10 about the centre
    Fit,  // show all of it: letterbox or pillarbox on black
};

// Where a crop is centred: fractions of the picture's width and height,
// (0.5, 0.5) its middle. The crop stays inside the picture, so a point near
// an edge brings that edge into the frame.
struct Focus {
    double x = 0.5;
    double y = 0.5;
};

// Where a photo that says nothing is cut: a portrait photo (taller than
// wide) about the upper third of its height, where the faces in it are,
// anything else about its middle.
Focus defaultFocus(int width, int height);

// The most interesting part of a picture for a crop to 16:10, found on a
// small copy of it: where skin shows (a face), else where edges and
// saturated colour gather most; in a portrait photo, nearer the top where
// they are much alike.
Focus attentionFocus(const RgbImage& image);

// Lanczos-3 in linear light, widened by the reduction factor when shrinking
// so that it averages over every source pixel instead of skipping some.
// A 320x200 source comes back unchanged.
RgbImage scaleToPhoto(const RgbImage& source, Framing framing, Focus focus = {});

// How much a decoder may shrink `width` x `height` beforehand and still leave
// at least twice the detail the frame needs.
int decodeShrinkFor(int width, int height, Framing framing);

} // namespace vlt
