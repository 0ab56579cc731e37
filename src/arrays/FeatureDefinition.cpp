/*
 * Converts a feature definition to and from its one-line form. The text constructor splits the
 * text at "_", takes the first piece as the name and stores the rest in pairs through
 * SetParameter. AsString joins them again in stored order.
 */
#include "arrays/FeatureDefinition.h"

#include "foundation/StringList.h"

namespace Oskavi {
namespace Core {
namespace Feature {

FeatureDefinition::FeatureDefinition() : mName("noName") {}

FeatureDefinition::FeatureDefinition(const std::string& text)
{
    const StringList pieces(text, '_');
    auto piece = pieces.begin();
    mName = *piece++;
    while (piece != pieces.end()) {
        const std::string& name = *piece++;
        // A name with no value after it ends the loop. With "a_b_c_d" the name is "a", b=c, and
        // "d" is dropped.
        if (piece == pieces.end())
            break;
        // This goes through SetParameter, so a repeated name overwrites its earlier value in place
        // rather than adding a second entry.
        AddParameter<std::string>(name, *piece++);
    }
}

std::string FeatureDefinition::GetParameter(const std::string& name,
                                             const std::string& otherwise) const
{
    for (const FeatureParameter& parameter : mParameters) {
        if (parameter.mName == name)
            return parameter.mValue;
    }
    return otherwise;
}

void FeatureDefinition::SetParameter(const std::string& name, const std::string& value)
{
    for (FeatureParameter& parameter : mParameters) {
        if (parameter.mName == name) {
            parameter.mValue = value;
            return;
        }
    }
    // New names go at the end, so AsString lists parameters in the order they were first set.
    mParameters.push_back(FeatureParameter{name, value});
}

std::string FeatureDefinition::AsString() const
{
    std::string text = mName;
    for (const FeatureParameter& parameter : mParameters)
        text += "_" + parameter.mName + "_" + parameter.mValue;
    return text;
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
