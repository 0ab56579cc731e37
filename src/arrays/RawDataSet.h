#pragma once

// RawDataSet: a data set that can name its objects. Feature tables print an
// object's name in place of its identifier when they are given a data set.

#include "arrays/Quid.h"

#include <log4cpp/Category.hh>

#include <string>

namespace Oskavi {
namespace Core {
namespace Database {

class RawDataSet
{
public:
    virtual ~RawDataSet() {}

    // The name of the object with identifier id (with `full`, its complete
    // name).
    virtual std::string QuidToName(const Quid& id, bool full) = 0;

protected:
    static log4cpp::Category& sLog;
};

} // namespace Database
} // namespace Core
} // namespace Oskavi
