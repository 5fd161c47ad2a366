#include "scenes.h"

namespace photogen {

Photo cityScene(Rng& rng) { return landscapeScene(rng); }

} // namespace photogen
