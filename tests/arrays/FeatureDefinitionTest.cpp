/*
 * Checks how FeatureDefinition parses an underscore-separated string into a name followed by
 * name/value pairs, writes that form back through AsString, and how AddParameter and GetParameter
 * change and read those pairs. Flat turns a definition into one list, so each case compares the
 * name and all its pairs in a single equality.
 */
#include "arrays/FeatureDefinition.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Oskavi::Core::Feature::FeatureDefinition;

// Returns the name, then each parameter's name and value in stored order, so the order of the
// pairs is checked as well as their contents.
std::vector<std::string> Flat(const FeatureDefinition& d)
{
    std::vector<std::string> out{d.GetName()};
    for (const auto& p : d.GetParameters()) {
        out.push_back(p.mName);
        out.push_back(p.mValue);
    }
    return out;
}

TEST(FeatureDefinition, ParsesStringFormAndWritesItBack)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> parsed; // name, then name/value pairs
        const char* asString;
    };
    // Empty tokens are skipped wherever they appear: "a__b_c" and "_x_k_v_" have no empty names. A
    // trailing name without a value is dropped, so "a_b" keeps only "a".
    const Case cases[] = {
        {"sift_ps_P2x2#1", {"sift", "ps", "P2x2#1"}, "sift_ps_P2x2#1"},
        {"a__b_c", {"a", "b", "c"}, "a_b_c"},
        {"a_b", {"a"}, "a"},
        {"", {""}, ""},
        {"harrislaplace", {"harrislaplace"}, "harrislaplace"},
        {"_x_k_v_", {"x", "k", "v"}, "x_k_v"},
        // A repeated name replaces its value in place.
        {"f_a_1_b_2_a_3", {"f", "a", "3", "b", "2"}, "f_a_3_b_2"},
    };
    for (const Case& c : cases) {
        const FeatureDefinition d(c.text);
        EXPECT_EQ(Flat(d), c.parsed) << c.text;
        EXPECT_EQ(d.AsString(), c.asString) << c.text;
    }
    // The default constructor gives the name "noName".
    EXPECT_EQ(FeatureDefinition().GetName(), "noName");
}

TEST(FeatureDefinition, AddParameterReplacesInPlaceOrAppends)
{
    FeatureDefinition d("sift");
    d.AddParameter<std::string>("ps", "P2x2#1");
    d.AddParameter<std::string>("sub", "3");
    EXPECT_EQ(d.AsString(), "sift_ps_P2x2#1_sub_3");
    // Replacing "ps" keeps it ahead of "sub". The int 2 for "n" is written as "2".
    d.AddParameter<std::string>("ps", "P1x1#0");
    d.AddParameter("n", 2);
    EXPECT_EQ(d.AsString(), "sift_ps_P1x1#0_sub_3_n_2");
    EXPECT_EQ(d.GetParameter("sub"), "3");
    // The second argument is returned when the name is absent.
    EXPECT_EQ(d.GetParameter("none", "x"), "x");

    // "_" inside a value does not survive the string form.
    FeatureDefinition split("f");
    split.AddParameter<std::string>("k", "a_b");
    // Reparsing splits "a_b" at its underscore: "k" gets "a", and the lone "b" is dropped as a
    // name without a value.
    EXPECT_EQ(Flat(FeatureDefinition(split.AsString())),
              (std::vector<std::string>{"f", "k", "a"}));
}

} // namespace
