#pragma once

// The log categories of the program's classes. Every class that logs defines
// its own `sLog`; this list names them all in one place and looks each one up
// before main, so that a category exists, with its exact name, before the
// logging set-up gives it a level and appenders (a log4cpp properties file
// naming any of them takes effect on the very object the class logs through).
// It also creates the categories whose classes have nothing else here.

#include <string>
#include <vector>

namespace Oskavi {

// The class categories, in the order in which they are looked up.
const std::vector<std::string>& GetClassLogCategoryNames();

// The categories shared by all instances of a class template, looked up after
// the class categories.
const std::vector<std::string>& GetTemplateLogCategoryNames();

} // namespace Oskavi
