#pragma once

// FeatureDefinition: a feature name with an ordered list of name/value
// parameters, and its one-line string form: the name, then "_" name "_" value
// for each parameter ("sift_ps_P2x2#1_sub_3"). A name or value that holds "_"
// does not survive the string form: it splits into further pieces.

#include "arrays/FeatureParameter.h"

#include <sstream>
#include <string>
#include <vector>

namespace Oskavi {
namespace Core {
namespace Feature {

class FeatureDefinition
{
public:
    // Named "noName", no parameters.
    FeatureDefinition();

    // Parses a string form: the text is split at "_" with empty pieces
    // dropped; the first piece is the name, the following pieces are taken two
    // at a time as parameter name and value, and a last piece without a
    // partner is ignored. An empty text gives the name "" and no parameters.
    explicit FeatureDefinition(const std::string& text);

    const std::string& GetName() const { return mName; }
    void SetName(const std::string& name) { mName = name; }
    const std::vector<FeatureParameter>& GetParameters() const { return mParameters; }

    // Replaces the value of the parameter of that name in its place, or
    // appends the pair. Values of other types are written as a default output
    // stream writes them.
    template <class T>
    void AddParameter(const std::string& name, T value)
    {
        std::ostringstream text;
        text << value;
        SetParameter(name, text.str());
    }

    // The value of the named parameter, or `otherwise` when there is none.
    std::string GetParameter(const std::string& name, const std::string& otherwise = "") const;

    std::string AsString() const;

private:
    void SetParameter(const std::string& name, const std::string& value);

    std::string mName;
    std::vector<FeatureParameter> mParameters;
};

template <>
inline void FeatureDefinition::AddParameter<std::string>(const std::string& name,
                                                         std::string value)
{
    SetParameter(name, value);
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
