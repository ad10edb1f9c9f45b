// The bare town hall on its square as hq.pov renders it (Part=0), in a
// picture wide enough for a 16:10 window: hq.pov's camera with its frame
// carried on at both sides, at the same scale, so the middle 1024 columns
// are hq.pov's picture and the trees at the sides stand whole.
#include "hq.pov"

camera {
    orthographic
    location <-14, 14, -14> * 2 + <0.3, 2.2, -0.3>
    look_at <0.3, 2.2, -0.3>
    right x * 19.2 * 1228 / 1024
    up y * 14.4
}
