#pragma once

namespace Oskavi::Sandbox::Yorn {

// The whole run of the program; returns the process exit status.
int mainLumivex(int argc, char** argv);

} // namespace Oskavi::Sandbox::Yorn
