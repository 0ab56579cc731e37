#pragma once

// Helpers of the raw array reader's tests: the log categories of its
// messages, the bytes of headers and records, and the check that a record
// gives no array.

#include "arrays/ReadRaw.h"
#include "arrays/WriteRaw.h"

#include "support/BufferSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace ReadRawTest {

using namespace Oskavi::Core::Array;
using LumivexTest::LogCapture;
using LumivexTest::MemoryBufferWith;

constexpr const char* kReadRaw = "Oskavi.Core.Array.ReadRaw";
constexpr const char* kReadRawList = "Oskavi.Core.Array.ReadRawList";
constexpr const char* kHeader = "Oskavi.Core.Array.ReadRawHeader";

inline std::string Header(const std::string& text)
{
    std::string h = text;
    h.resize(200, '\0');
    return h;
}

template <class T>
std::string Bytes(std::initializer_list<T> values)
{
    std::string s;
    for (T v : values)
        s.append(reinterpret_cast<const char*>(&v), sizeof(T));
    return s;
}

inline std::string Real64Header(int width, int height, int nr)
{
    return Header("version: 1, binary: 1, type: real64, elemSize: 1, width: " +
                  std::to_string(width) + ", height: " + std::to_string(height) +
                  ", nr: " + std::to_string(nr));
}

// A zlib-compressed record of a 2 x 3 array, one block of all three rows.
inline std::string CompressedRecord()
{
    Array2dScalarReal64 a(2, 3, 0, 0);
    for (int i = 0; i < 6; ++i)
        a.Data()[i] = i + 0.5;
    Oskavi::Util::IOBuffer buf(4096);
    WriteRaw(&a, &buf, 3);
    return LumivexTest::BytesWritten(buf);
}

// Reads the bytes with ReadRaw and (for the real64 instance) with ReadRawList,
// and checks that neither hands back an array and that both log the message.
// Unless the fault shows only while values are decoded (text, a damaged
// stream), no array is even allocated.
template <class ArrayT>
void ExpectNoArray(const std::string& name, const std::string& bytes, const std::string& message,
                   bool seenWhileDecoding = false)
{
    SCOPED_TRACE(name);
    const char* category = kReadRaw;
    {
        LogCapture log;
        auto buf = MemoryBufferWith(bytes);
        ArrayT* a = nullptr;
        ReadRaw(a, buf.get());
        std::unique_ptr<ArrayT> owner(a);
        EXPECT_EQ(a, nullptr);
        EXPECT_TRUE(log.Has("ERROR", category, message)) << ::testing::PrintToString(log.Lines());
        for (const std::string& line : log.Of("DEBUG"))
            EXPECT_TRUE(seenWhileDecoding || line.find("Oskavi.Core.Array.ArraySystem: Alloc") != 0)
                << line;
    }
    if (!std::is_same<ArrayT, Array2dScalarReal64>::value)
        return;
    category = kReadRawList;
    LogCapture log;
    auto buf = MemoryBufferWith(bytes);
    std::vector<Array2dScalarReal64*> list;
    ReadRawList(list, buf.get());
    EXPECT_TRUE(list.empty());
    for (auto* a : list)
        delete a;
    EXPECT_TRUE(log.Has("ERROR", category, message)) << ::testing::PrintToString(log.Lines());
}

} // namespace ReadRawTest
