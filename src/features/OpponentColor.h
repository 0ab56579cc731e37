#pragma once

// The three linear opponent color channels of an RGB pixel, shared by the
// opponent color channels of the descriptors, the opponent color histogram
// and the color Harris-Laplace detector. Channel k is
// ((a R + b G) + c B) * 255 with the weights a, b, c of row k, formed in this
// order: stored descriptors and detected points depend on the rounding.

namespace Oskavi {
namespace Core {
namespace Feature {

constexpr double kOpponentWeights[3][3] = {{0.000233846, 0.00261968, 0.00127135},
                                           {0.000726333, 0.000718106, -0.00121377},
                                           {0.000846833, -0.00173932, 0.000221515}};

// Opponent channel k (0, 1 or 2) of the pixel (r, g, b).
inline double OpponentChannel(int k, double r, double g, double b)
{
    const double* w = kOpponentWeights[k];
    return ((w[0] * r + w[1] * g) + w[2] * b) * 255.0;
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
