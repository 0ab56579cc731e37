#pragma once

// The text form in which the buffers write and read single numbers: the printf
// format of a write (the number and one blank), the scanf format of a read, and
// the types through which the value travels (the char and short types are
// printed and read as int or unsigned int, a float is printed as a double).

namespace Oskavi {
namespace Util {

template <class T>
struct NativeTypeText;

template <>
struct NativeTypeText<char>
{
    using PrintAs = int;
    using ReadAs = int;
    static const char* WriteFormat() { return "%d "; }
    static const char* ReadFormat() { return "%d"; }
};
template <>
struct NativeTypeText<unsigned char>
{
    using PrintAs = unsigned int;
    using ReadAs = unsigned int;
    static const char* WriteFormat() { return "%u "; }
    static const char* ReadFormat() { return "%u"; }
};
template <>
struct NativeTypeText<short>
{
    using PrintAs = int;
    using ReadAs = int;
    static const char* WriteFormat() { return "%d "; }
    static const char* ReadFormat() { return "%d"; }
};
template <>
struct NativeTypeText<unsigned short>
{
    using PrintAs = unsigned int;
    using ReadAs = unsigned int;
    static const char* WriteFormat() { return "%u "; }
    static const char* ReadFormat() { return "%u"; }
};
template <>
struct NativeTypeText<int>
{
    using PrintAs = int;
    using ReadAs = int;
    static const char* WriteFormat() { return "%d "; }
    static const char* ReadFormat() { return "%d"; }
};
template <>
struct NativeTypeText<unsigned int>
{
    using PrintAs = unsigned int;
    using ReadAs = unsigned int;
    static const char* WriteFormat() { return "%u "; }
    static const char* ReadFormat() { return "%u"; }
};
template <>
struct NativeTypeText<long long>
{
    using PrintAs = long long;
    using ReadAs = long long;
    static const char* WriteFormat() { return "%lld "; }
    static const char* ReadFormat() { return "%lld"; }
};
template <>
struct NativeTypeText<unsigned long long>
{
    using PrintAs = unsigned long long;
    using ReadAs = unsigned long long;
    static const char* WriteFormat() { return "%llu "; }
    static const char* ReadFormat() { return "%llu"; }
};
template <>
struct NativeTypeText<float>
{
    using PrintAs = double;
    using ReadAs = float;
    static const char* WriteFormat() { return "%f "; }
    static const char* ReadFormat() { return "%f"; }
};
template <>
struct NativeTypeText<double>
{
    using PrintAs = double;
    using ReadAs = double;
    static const char* WriteFormat() { return "%lf "; }
    static const char* ReadFormat() { return "%lf"; }
};

} // namespace Util
} // namespace Oskavi
