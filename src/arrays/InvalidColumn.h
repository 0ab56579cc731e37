#pragma once

// InvalidColumn: the placeholder in the column slots a table does not use. It
// holds nothing; table operations skip it, and growing it is an error.

#include <log4cpp/Category.hh>

#include <ostream>

namespace Oskavi {
namespace Core {
namespace Column {

class InvalidColumn
{
public:
    static constexpr bool sIsPlaceholder = true;

    InvalidColumn() : mValue(0) {}

    // Always fails: ERROR "[Reserve] Invalid call".
    bool Reserve(int n, bool copy);

    int GetCapacity() const { return 0; }
    void DumpRow(std::ostream&, int) const {}

private:
    static log4cpp::Category& sLog;

    int mValue;
};

} // namespace Column
} // namespace Core
} // namespace Oskavi
