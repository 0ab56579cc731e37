#pragma once

// Small images and point tables for the dispatch tests, and a comparison of
// two point tables value by value.

#include "arrays/Array2dTem.h"
#include "arrays/ArrayCreate.h"
#include "features/PointDescriptorTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace PipelineTest {

typedef Oskavi::Core::Array::Array2dVec3UInt8 Image;
using Oskavi::Core::Feature::FeatureDefinition;
using Oskavi::Core::Feature::PointDescriptorTable;

// A 64 x 56 color image of 16-pixel blocks in alternating colors over a
// gentle ramp: corners, blobs and hues for every detector and descriptor.
inline std::unique_ptr<Image> MakeBlockImage(int border = 0)
{
    const int width = 64;
    const int height = 56;
    std::unique_ptr<Image> image(
        Oskavi::Core::Array::ArrayCreate<Image>(width, height, border, border));
    for (int y = 0; y < height; ++y) {
        unsigned char* pixel = image->PixelPtr(0, y);
        for (int x = 0; x < width; ++x, pixel += 3) {
            const bool light = ((x / 16) + (y / 16)) % 2 == 0;
            pixel[0] = static_cast<unsigned char>(light ? 200 + x % 40 : 30 + y);
            pixel[1] = static_cast<unsigned char>(light ? 90 + y : 160 - x);
            pixel[2] = static_cast<unsigned char>(light ? 40 : 120 + (x + y) % 60);
        }
    }
    return image;
}

// Points inside the block image, away from its edges, at a few scales.
inline std::unique_ptr<PointDescriptorTable> MakePoints()
{
    std::unique_ptr<PointDescriptorTable> table(new PointDescriptorTable(FeatureDefinition("harrislaplace")));
    table->AddPoint(16.0, 16.0, 1.2, 0.0, 5.0);
    table->AddPoint(31.5, 24.0, 2.0, 0.0, 4.0);
    table->AddPoint(40.0, 32.0, 1.5, 0.0, 3.0);
    table->AddPoint(20.0, 40.0, 0.75, 0.0, 2.0);
    return table;
}

// Every row, point values and descriptor, equal to the last bit.
inline void ExpectSameTable(const PointDescriptorTable* actual, const PointDescriptorTable* expected,
                            const std::string& label)
{
    ASSERT_EQ(actual == nullptr, expected == nullptr) << label;
    if (!actual)
        return;
    ASSERT_EQ(actual->GetSize(), expected->GetSize()) << label;
    ASSERT_EQ(actual->GetDescriptorLength(), expected->GetDescriptorLength()) << label;
    const int length = expected->GetDescriptorLength();
    for (int i = 0; i < expected->GetSize(); ++i) {
        EXPECT_EQ(actual->X()[i], expected->X()[i]) << label << " row " << i;
        EXPECT_EQ(actual->Y()[i], expected->Y()[i]) << label << " row " << i;
        EXPECT_EQ(actual->Scale()[i], expected->Scale()[i]) << label << " row " << i;
        EXPECT_EQ(actual->Orientation()[i], expected->Orientation()[i]) << label << " row " << i;
        EXPECT_EQ(actual->Cornerness()[i], expected->Cornerness()[i]) << label << " row " << i;
        const double* a = actual->Descriptors().GetVectorData(i);
        const double* e = expected->Descriptors().GetVectorData(i);
        for (int k = 0; k < length; ++k)
            ASSERT_EQ(a[k], e[k]) << label << " row " << i << " value " << k;
    }
}

} // namespace PipelineTest
