/*
 * Explicitly instantiates the codebook dispatcher and its fallback repository in this one
 * translation unit, to match the extern template declarations in the header.
 */
#include "encoders/CodebookDispatcher.h"

namespace Oskavi {
namespace Persistency {

template class RepositoryNotImplemented<Core::Matrix::MatList>;
template class RepositoryDispatcher<CodebookLocator, Core::Matrix::MatList,
                                    CodebookRepositoryInFile,
                                    RepositoryNotImplemented<Core::Matrix::MatList>>;

} // namespace Persistency
} // namespace Oskavi
