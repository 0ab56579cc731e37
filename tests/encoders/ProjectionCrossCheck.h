#pragma once

// The same point table encoded by the pipeline's codebook projection, for the
// tests that hold a quantizer against the projection mode that encodes alike.

#include "Link/GMM/GmmTestSupport.h"
#include "QuantizerTestSupport.h"
#include "arrays/MatList.h"
#include "pipeline/ProjectionTestSupport.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace LumivexTest {

// Points spread over a width x height image with descriptors of `length`
// values, and a codebook of `words` codewords, drawn with a fixed seed.
struct CrossCheckData
{
    std::vector<std::vector<double>> positions;
    Rows descriptors;
    Rows codebook;

    CrossCheckData(int points, int length, int words, int width, int height, std::uint64_t seed)
    {
        GmmTest::FixedSeedRandom random(seed);
        for (int i = 0; i < points; ++i) {
            positions.push_back({random.Uniform(0.0, width), random.Uniform(0.0, height)});
            std::vector<double> descriptor(length);
            for (double& v : descriptor)
                v = random.Uniform(0.0, 1.0);
            descriptors.push_back(descriptor);
        }
        for (int k = 0; k < words; ++k)
            codebook.push_back(descriptors[k * 7 % points]);
    }

    // Points, descriptors and codebook given by hand.
    CrossCheckData(std::vector<std::vector<double>> pointPositions, Rows pointDescriptors,
                   Rows codewords)
        : positions(std::move(pointPositions)), descriptors(std::move(pointDescriptors)),
          codebook(std::move(codewords))
    {
    }
};

// The rows the projection of that mode gives, one per cell; the residual
// statistics are handed to the pipeline when there are any, and sigma is its
// codebookSigma.
inline Rows Projected(const std::string& mode, const std::string& pyramid,
                      const CrossCheckData& data, int width, int height,
                      const std::vector<Rows>& diffStat = {}, const std::string& sigma = "")
{
    Projector projector(pyramid, sigma);
    projector.SetCodebook(data.codebook);
    if (!diffStat.empty()) {
        auto* list = new Oskavi::Core::Matrix::MatList();
        for (const Rows& rows : diffStat)
            list->push_back(MatrixOf(rows).release());
        projector->SetCodebookMatrices(list);
    }
    std::unique_ptr<Oskavi::Core::Feature::PointDescriptorTable> result(
        projector->ProjectOntoCodebook(TableOf(data.positions, data.descriptors).release(), mode,
                                       width, height, Oskavi::Quid()));
    return result ? RowsOf(*result) : Rows();
}

} // namespace LumivexTest
