#pragma once

// CodebookLocator: where a codebook is looked for (the protocol, host and data
// set of every locator) and which part of it is wanted: the codebook's name
// and the type of the part ("codebook", "diffstat", "gmm-mean", "gmm-var",
// "gmm-weights", "pca"). The type is a plain settable field: the quantizers
// set it before each lookup, so a locator handed to a quantizer's SetCodebook
// comes back holding the last type asked for.

#include "foundation/Locator.h"

#include <ostream>
#include <string>

namespace Oskavi {
namespace Persistency {

class CodebookLocator : public Locator
{
public:
    CodebookLocator(const Locator& locator, const std::string& name, const std::string& type);
    // address and dataSet as for Locator ("file:" and "direct" for local files
    // named relative to the working folder).
    CodebookLocator(const std::string& address, const std::string& dataSet,
                    const std::string& name, const std::string& type);

    const std::string& GetName() const { return mName; }
    const std::string& GetType() const { return mType; }
    void SetName(const std::string& name) { mName = name; }
    void SetType(const std::string& type) { mType = type; }

    // "CodebookLocator(" protocol "," host "," dataSet "," name "," type ")".
    // Hides Locator::ToString, which still gives the three-field text through
    // a Locator reference.
    std::string ToString() const;

private:
    std::string mName;
    std::string mType;
};

// Writes the ToString text.
std::ostream& operator<<(std::ostream& out, const CodebookLocator& locator);

} // namespace Persistency
} // namespace Oskavi
