// The sample report's photos: 73 pictures of our own making, each with its
// number in large numerals, quantised by the same path as `vlt pack`.
#include "sample.h"

#include "scenes.h"

#include "vlt/parallel.h"
#include "vlt/quantise.h"
#include "vlt/strip_scheme.h"

#include <algorithm>
#include <mutex>
#include <string>

namespace {

using photogen::Photo;
using photogen::Rng;

// The order of kinds over the file: neighbours differ, and each list of the
// program shows a mix.
Photo (*const Kinds[])(Rng&) = {
    photogen::landscapeScene, photogen::spheresScene, photogen::hallScene,  photogen::seaScene,
    photogen::cityScene,      photogen::nightScene,   photogen::dunesScene,
};
constexpr int KindCount = int(sizeof Kinds / sizeof Kinds[0]);
// Rough cost of each kind, so that the slow ones start first and no thread
// is left with a long photo at the end.
constexpr int KindCost[KindCount] = {2, 2, 5, 3, 1, 2, 8};

vlt::RgbImage makePicture(int number) {
    Rng rng(std::uint64_t(number) * 7919 + 17);
    // Each kind comes round every seventh photo; the random stream makes
    // each visit a different picture.
    Photo photo = Kinds[(number - 1) % KindCount](rng);
    photo.numeral.height = 58 + rng.uniform(0, 14);
    photogen::drawNumber(photo.image, number, photo.numeral);
    return photo.image;
}

vlt::Record makeRecord(int number) {
    return vlt::quantisePhoto(makePicture(number), vlt::defaultStripScheme(),
                              vlt::makeHeader(std::size_t(number)));
}

} // namespace

namespace photogen {

vlt::RgbImage samplePicture(int number) {
    return makePicture(number);
}

std::vector<vlt::Record> sampleRecords() {
    constexpr int Count = int(vlt::CompleteRecordCount);
    std::vector<vlt::Record> records(Count);
    std::vector<int> order(Count);
    for (int i = 0; i < Count; ++i)
        order[std::size_t(i)] = i;
    std::stable_sort(order.begin(), order.end(), [](int a, int b) {
        return KindCost[a % KindCount] > KindCost[b % KindCount];
    });
    std::mutex errorLock;
    std::string error;
    vlt::forEachIndex(std::size_t(Count), vlt::jobThreads(0, std::size_t(Count)),
                      [&](std::size_t k) {
                          const int i = order[k];
                          try {
                              records[std::size_t(i)] = makeRecord(i + 1);
                          } catch (const std::exception& e) {
                              std::lock_guard lock(errorLock);
                              if (error.empty())
                                  error = "photo " + std::to_string(i + 1) + ": " + e.what();
                          }
                          return true;
                      });
    if (!error.empty()) throw vlt::Error(error);
    return records;
}

} // namespace photogen
