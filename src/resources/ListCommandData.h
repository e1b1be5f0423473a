// The parameter block of one list-data command as the command language hands
// it to the data tables. The command text's fields are decoded when it is
// parsed, so both texts are held as wide text whatever their text form.
#pragma once

#include "base/GfString.h"

#include <cstdint>
#include <vector>

namespace ListCommandId {
enum : std::uint32_t {
    NewTable = 254, // "^LDN"
    AddRow = 255, // "^LDA", the key
    DeleteRow = 256, // "^LDR"
    ClearRows = 257, // "^LDC"
    DeleteTable = 258, // "^LDD"
    ColumnTypes = 259, // "^LDT"
    SetCell = 260, // "^LDL", and each value of "^LDA"
};
}

struct ListCommandData {
    // 254: column count; 255, 256: text form; 259: first column (from 1);
    // 260: column (from 1).
    std::uint16_t firstNumber = 0;
    // 259: number of types; 260: text form.
    std::uint16_t secondNumber = 0;
    // 254: table name; 255, 256, 260: key.
    GfWideString firstText;
    // 260: value.
    GfWideString secondText;
    // 259: the types in column order.
    std::vector<std::uint16_t> numbers;
    std::uint32_t id = 0;
};
