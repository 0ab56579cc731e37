#pragma once

// The pooling weights of dense SIFT along one axis, worked out here pixel by
// pixel from the tent rules, as the reference for the windows, the
// interpolator matrices and the row pooling (none of whose code it shares).

#include <vector>

namespace DenseTest {

// weights[j][y]: the weight of pixel y in sample j of an axis of size pixels,
// for an even cell size c of at least 1 and size >= 2 c. There are
// (size - c) / spacing + 1 samples; sample j starts at c/2 - spacing +
// j spacing. A start before pixel 0 takes the half tent from pixel 0; a full
// tent of 2 c pixels that ends before the last pixel is taken from the start;
// otherwise the half tent reversed, if its 1.5 c pixels fit; otherwise the
// sample pools nothing.
inline std::vector<std::vector<double>> TentWeights(int size, int spacing, int c)
{
    // The full tent rises by (k + 0.5) for k below c and falls back; the half
    // tent is c/2 ones and then the ramp (c - 0.5) / c down to 0.5 / c. Each
    // is divided by the sum of its values, added in index order: for some
    // cell sizes (6 among them) the ramp's rounded values do not add up to
    // c / 2 exactly.
    const int fullLength = 2 * c;
    const int halfLength = c / 2 + c;
    auto fullValue = [c](int k) { return (k < c ? k : 2 * c - 1 - k) + 0.5; };
    auto halfValue = [c](int k) { return k < c / 2 ? 1.0 : (c / 2 + c - 1 - k + 0.5) / c; };
    double fullSum = 0.0;
    for (int k = 0; k < fullLength; ++k)
        fullSum += fullValue(k);
    double halfSum = 0.0;
    for (int k = 0; k < halfLength; ++k)
        halfSum += halfValue(k);

    const int samples = (size - c) / spacing + 1;
    std::vector<std::vector<double>> weights(samples, std::vector<double>(size, 0.0));
    for (int j = 0; j < samples; ++j) {
        const int start = c / 2 - spacing + j * spacing;
        for (int y = 0; y < size; ++y) {
            const int k = y - start;
            double w = 0.0;
            if (start < 0)
                w = y < halfLength ? halfValue(y) / halfSum : 0.0;
            else if (start + fullLength < size)
                w = k >= 0 && k < fullLength ? fullValue(k) / fullSum : 0.0;
            else if (start + halfLength <= size)
                w = k >= 0 && k < halfLength ? halfValue(halfLength - 1 - k) / halfSum : 0.0;
            weights[j][y] = w;
        }
    }
    return weights;
}

} // namespace DenseTest
