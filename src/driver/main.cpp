#include "driver/mainPointDescriptor.h"

int main(int argc, char** argv)
{
    return Oskavi::Sandbox::Yorn::mainLumivex(argc, argv);
}
