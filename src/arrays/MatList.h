#pragma once

// MatList: the matrices of one raw array file, in file order, as the codebook
// repository hands them out. The list and its matrices belong to whoever
// receives the list; deleting the list does not delete the matrices.

#include "arrays/Array2dTem.h"

#include <log4cpp/Category.hh>

#include <vector>

namespace Oskavi {
namespace Core {
namespace Matrix {

class MatList : public std::vector<Array::Array2dTem<double, 1, double>*>
{
public:
    using std::vector<Array::Array2dTem<double, 1, double>*>::vector;

    static log4cpp::Category& sLog;
};

} // namespace Matrix
} // namespace Core
} // namespace Oskavi
