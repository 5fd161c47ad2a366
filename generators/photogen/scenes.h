// The kinds of photo in the sample file. Each scene draws one picture from
// its random stream, so photo n always looks the same, and says where its
// number sits best and in which finish.
#pragma once
#include "numerals.h"
#include "render.h"

namespace photogen {

struct Photo {
    vlt::RgbImage image;
    NumeralStyle numeral;
};

Photo landscapeScene(Rng& rng); // mountains over a lake
Photo seaScene(Rng& rng);       // the sun going down over the sea
Photo spheresScene(Rng& rng);   // shiny balls on a checkered floor
Photo hallScene(Rng& rng);      // the party hall: tables, monitors, the big screen
Photo nightScene(Rng& rng);     // stars, the moon, sometimes an aurora
Photo cityScene(Rng& rng);      // a skyline at dusk over the harbour
Photo dunesScene(Rng& rng);     // desert dunes under a low sun

} // namespace photogen
