#pragma once

// The dispatcher through which the quantizers ask for codebook parts.

#include "arrays/MatList.h"
#include "encoders/CodebookLocator.h"
#include "encoders/CodebookRepositoryInFile.h"
#include "encoders/RepositoryDispatcher.h"
#include "encoders/RepositoryNotImplemented.h"

namespace Oskavi {
namespace Persistency {

typedef RepositoryDispatcher<CodebookLocator, Core::Matrix::MatList, CodebookRepositoryInFile,
                             RepositoryNotImplemented<Core::Matrix::MatList>>
    CodebookDispatcher;

// Made once, in CodebookDispatcher.cpp, so that both categories are looked up
// before main with every other class category.
extern template class RepositoryNotImplemented<Core::Matrix::MatList>;
extern template class RepositoryDispatcher<CodebookLocator, Core::Matrix::MatList,
                                           CodebookRepositoryInFile,
                                           RepositoryNotImplemented<Core::Matrix::MatList>>;

} // namespace Persistency
} // namespace Oskavi
