/*
 * One process-wide holder, made at the first GetInstance call, with no appender set.
 */
#include "foundation/ILogErrors.h"

namespace Oskavi {

ILogErrors* ILogErrors::GetInstance()
{
    static ILogErrors sInstance;
    return &sInstance;
}

ILogErrors::ILogErrors() : mQueueAppender(nullptr) {}

ILogErrors::~ILogErrors() = default;

} // namespace Oskavi
