/*
 * Checks FeatureTable's starting state and the text of Dump. MakeTable builds a table with
 * capacity 2 and vector length 6, and adds rows with identifiers Quid(r, 0) and values 10r + 1 to
 * 10r + 6. Names is a RawDataSet whose QuidToName lets Dump print readable identifiers in place of
 * the Q(...) form.
 */
#include "arrays/FeatureTable.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace Oskavi::Core;
using Feature::FeatureDefinition;
using Feature::FeatureTable;
using Oskavi::Quid;

// QuidToName returns "object-" plus the Quid's first part when full is true, and "?" plus that
// part otherwise. The Dump below shows "object-1", so full names are asked for.
class Names : public Database::RawDataSet
{
public:
    std::string QuidToName(const Quid& id, bool full) override
    {
        return std::string(full ? "object-" : "?") + std::to_string(id.GetFirst());
    }
};

// A table of rows whose vectors hold 1 .. 6, 11 .. 16, ...
FeatureTable* MakeTable(int rows)
{
    FeatureDefinition definition("sift_ps_P2x2#1");
    // Starting at capacity 2, three added rows leave the capacity at 4, as the dump header shows.
    auto* table = new FeatureTable(definition, 2, 6);
    for (int r = 0; r < rows; ++r) {
        Vector::VectorTem<double> v(6);
        for (int j = 0; j < 6; ++j)
            v[j] = 10 * r + j + 1;
        table->Add(Quid(r, 0), v);
    }
    return table;
}

TEST(FeatureTable, StartsEmptyWithNamedColumnsAndItsDefinition)
{
    std::unique_ptr<FeatureTable> table(MakeTable(0));
    EXPECT_EQ(table->GetSize(), 0);
    EXPECT_EQ(table->GetCapacity(), 2);
    EXPECT_EQ(table->Vectors().GetVectorLength(), 6);
    // Slots that are not yet used read back as the default Quid.
    EXPECT_EQ(table->Identifiers()[1], Quid());
    EXPECT_EQ(table->GetNames()[0], "object");
    EXPECT_EQ(table->GetNames()[1], "sift");
    EXPECT_EQ(table->GetInfo(), "no info");
    EXPECT_EQ(table->GetDefinition().AsString(), "sift_ps_P2x2#1");
}

TEST(FeatureTable, DumpShowsFirstAndLastValuesAndClampsTo)
{
    std::unique_ptr<FeatureTable> table(MakeTable(3));
    std::ostringstream os;
    // The end 10 is clamped to the size 3. The last argument 2 prints the first two and the last
    // two values of each vector with "..." between them.
    table->Dump(os, nullptr, 0, 10, 2);
    EXPECT_EQ(os.str(), "Dumping table from 0 to 3 (table size=3, capacity=4, featureLen=6)\n"
                        "1=object, 2=sift, \n"
                        "Q(0,0,0,0), (1,2,..., 5,6)\n"
                        "Q(0,0,1,0), (11,12,..., 15,16)\n"
                        "Q(0,0,2,0), (21,22,..., 25,26)\n"
                        "\n");
    std::ostringstream all;
    Names names;
    // Rows 1 up to 2 print row 1 only. A count of -1 prints all six values, and the data set names
    // the row "object-1".
    table->Dump(all, &names, 1, 2, -1);
    EXPECT_EQ(all.str(), "Dumping table from 1 to 2 (table size=3, capacity=4, featureLen=6)\n"
                         "1=object, 2=sift, \n"
                         "object-1, (11,12,13,14,15,16)\n"
                         "\n");
}

TEST(FeatureTable, DumpWithoutDataSetGoesToStandardOutput)
{
    std::unique_ptr<FeatureTable> table(MakeTable(1));
    testing::internal::CaptureStdout();
    // Without a stream, Dump writes to standard output. The end -1 becomes the table size 1, and a
    // count of 1 prints "1,..., 6".
    table->Dump(nullptr, 0, -1, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Dumping table from 0 to 1 (table size=1, capacity=2, featureLen=6)\n"
              "1=object, 2=sift, \n"
              "Q(0,0,0,0), (1,..., 6)\n"
              "\n");
}

} // namespace
