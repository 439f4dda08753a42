#pragma once

// The look every window shares, set once at start-up before any widget
// exists: the CJK font for Japanese and Latin text alike, and the Breeze icon
// theme, which Qt finds only when told where icon themes live.
namespace ApplicationLook {
void apply();
}
