#include "catalogue.h"

#include "host_records.h"
#include "maker.h"

namespace tessellum {

namespace {

// Each description: its paragraph, an empty line (CR LF CR LF) and where to
// find updates, with no line break after the address.  The texts are the
// host-visible wording, double spaces and spelling included.
#define TESSELLUM_UPDATES_LINE "\r\n\r\nV1.0 Updates at: " TESSELLUM_MAKER_URL

constexpr CatalogueEntry kCatalogue[] = {
    {
        "Four Circles",
        "ORB-FourCircle",
        "This draws a series of recursive circles.  Each circle has four more drawn inside.  "
        "For best viewing results, set the Speed to less than 1.0 in the Color Mapping requester."
        TESSELLUM_UPDATES_LINE,
        3,
        true,
    },
    {
        "Sierpinski's Triangle",
        "ORB-Sierpinski",
        "Explore Sierpinski's Triangle.  Each drawn triangle is an iteration deeper, colored so you "
        "can see the detail.  For a more classic look, set the Acceleration in the Color Maping "
        "requester to 10, or set the color range to a single color and use a low iteration count."
        TESSELLUM_UPDATES_LINE,
        0,
        false,
    },
    {
        "Apollo Circles",
        "ORB-ApolloCircle",
        "This draws a series of Apollonian packed circles. It has a zoom limit of 25 due to "
        "rounding percision loss in the formula.  Make sure to set the speed less than 1.0 in the "
        "Color Mapping requester to see more detail."
        TESSELLUM_UPDATES_LINE,
        0,
        true,
    },
};

#undef TESSELLUM_UPDATES_LINE

static_assert(sizeof kCatalogue / sizeof kCatalogue[0] == ApolloCircles + 1);

}  // namespace

const CatalogueEntry* FindCatalogueEntry(int32_t formula) {
  if (formula < 0 || formula >= static_cast<int32_t>(sizeof kCatalogue / sizeof kCatalogue[0])) return nullptr;
  return &kCatalogue[formula];
}

}  // namespace tessellum
