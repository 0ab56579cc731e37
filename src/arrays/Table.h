#pragma once

// Table: the base of every table, the number of rows in use. The columns and
// their capacity live in the table template (TableTem).

namespace Oskavi {
namespace Core {
namespace Table {

class Table
{
public:
    Table() : mSize(0), mCounter(-1) {}
    virtual ~Table() {}

    int GetSize() const { return mSize; }
    // Callers that fill column slots directly set the row count afterwards;
    // it must not exceed the capacity of any column.
    void SetSize(int size) { mSize = size; }

    // Set to -1 by every constructor; no operation of the system reads it.
    int GetCounter() const { return mCounter; }

protected:
    int mSize;
    int mCounter;
};

} // namespace Table
} // namespace Core
} // namespace Oskavi
