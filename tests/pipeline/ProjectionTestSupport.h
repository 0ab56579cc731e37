#pragma once

// A pipeline object set up for codebook projection (pyramid, codebook) and
// point tables made by hand, for the projection tests.

#include "pipeline/InterestPointFeature.h"

#include "support/CodebookFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace LumivexTest {

typedef std::vector<double> Values;

struct HandPoint
{
    double x;
    double y;
    Values descriptor;
};

// The pipeline object of a run with these settings (pointSelector and
// codebookSigma; nothing else matters to the projection) and the property set
// it reads, which lives as long as it.
class Projector
{
public:
    explicit Projector(const std::string& pointSelector, const std::string& sigma = "")
    {
        mProperties.Add("pointSelector", pointSelector);
        mProperties.Add("codebookSigma", sigma);
        mProperties.Add("noRandomizeSeed", "1");
        mFeature = std::make_unique<Oskavi::Core::Feature::InterestPointFeature>(mProperties);
        mFeature->ConfigurePyramid(mProperties);
    }

    Oskavi::Core::Feature::InterestPointFeature& operator*() { return *mFeature; }
    Oskavi::Core::Feature::InterestPointFeature* operator->() { return mFeature.get(); }

    void SetCodebook(const std::vector<Values>& words) { mFeature->SetCodebook(MatrixOf(words).release()); }

private:
    Oskavi::Util::PropertySet mProperties;
    std::unique_ptr<Oskavi::Core::Feature::InterestPointFeature> mFeature;
};

// A new point table (the caller owns it) named "test", one row per point.
inline Oskavi::Core::Feature::PointDescriptorTable* TableOf(const std::vector<HandPoint>& points)
{
    using Oskavi::Core::Feature::PointDescriptorTable;
    auto table = std::make_unique<PointDescriptorTable>(Oskavi::Core::Feature::FeatureDefinition("test_p_1"));
    const int length = points.empty() ? 0 : static_cast<int>(points[0].descriptor.size());
    table->SetDescriptorLength(length);
    for (const HandPoint& p : points)
        table->AddPoint(p.x, p.y, 2.0, 0.0, 1.0, p.descriptor.data());
    return table.release();
}

// The descriptors of a table, one entry per row.
inline std::vector<Values> RowsOf(const Oskavi::Core::Feature::PointDescriptorTable& table)
{
    std::vector<Values> rows;
    for (int r = 0; r < table.GetSize(); ++r) {
        const double* v = table.Descriptors().GetVectorData(r);
        rows.emplace_back(v, v + table.GetDescriptorLength());
    }
    return rows;
}

inline void ExpectRowsNear(const std::vector<Values>& actual, const std::vector<Values>& expected,
                           double tolerance = 1e-12)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t r = 0; r < expected.size(); ++r) {
        ASSERT_EQ(actual[r].size(), expected[r].size()) << "row " << r;
        for (std::size_t j = 0; j < expected[r].size(); ++j)
            EXPECT_NEAR(actual[r][j], expected[r][j], tolerance) << "row " << r << ", value " << j;
    }
}

inline double Sum(const Values& v)
{
    double sum = 0.0;
    for (double x : v)
        sum += x;
    return sum;
}

} // namespace LumivexTest
