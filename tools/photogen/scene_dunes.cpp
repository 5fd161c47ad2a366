#include "scenes.h"

namespace photogen {

Photo dunesScene(Rng& rng) { return landscapeScene(rng); }

} // namespace photogen
