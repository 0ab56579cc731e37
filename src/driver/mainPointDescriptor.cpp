#include "driver/mainPointDescriptor.h"

#include <iostream>

namespace Oskavi::Sandbox::Yorn {

int mainLumivex(int, char**)
{
    std::cout << "Lumivex Extractor v4.0\n======================\n\n";
    return 1;
}

} // namespace Oskavi::Sandbox::Yorn
