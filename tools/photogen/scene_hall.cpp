#include "scenes.h"

namespace photogen {

Photo hallScene(Rng& rng) { return landscapeScene(rng); }

} // namespace photogen
