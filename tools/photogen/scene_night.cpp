#include "scenes.h"

namespace photogen {

Photo nightScene(Rng& rng) { return landscapeScene(rng); }

} // namespace photogen
