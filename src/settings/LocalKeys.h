// The vocabulary of "local.leq": 155 element names with ids 1 to 154, each
// with the record field it fills, its default and whether the writer emits
// it. This one table is the reader's tag table, the writer's tag table, the
// defaults of a new record and the order of the written lines: its rows
// stand in the order the file is written, the keys that are only recognised
// (and the section itself) behind the written ones.
#pragma once

#include "settings/LocalRecord.h"
#include "xml/XmlTag.h"

#include <cstdint>
#include <span>
#include <variant>

// Ids that the reader and writer treat specially.
namespace LocalKeyId {
enum : int {
    LocalInfo = 1,
    PagePass = 3,
    DeviceNumber = 4,
    DeviceTrelnet = 5,
    RqtDeviceName = 22,
    DeviceUnifiedName = 23,
    PanelTimeout = 56,
    PanelTimeoutDisable = 57,
    WebName = 86,
    WebPort = 87,
};
}

struct LocalKey {
    enum class Role : uint8_t {
        Value, // read into the field, written from it
        PagePass, // five slots with an index attribute
        Section, // the localInfo element itself
        Ignored, // recognised and dropped: kept elsewhere on the panel
    };
    enum class Write : uint8_t { No, Yes, WithPressureCalibration };
    using Field = std::variant<std::monostate, uint16_t LocalRecord::*, uint32_t LocalRecord::*, bool LocalRecord::*,
        GfString LocalRecord::*>;

    const char* name;
    int id;
    Role role;
    Field field;
    uint32_t defaultValue;
    const char* defaultText;
    Write write;
    // The largest number the reader takes for a number field, 0 being the
    // smallest; c_FieldRange: whatever the field holds.
    static constexpr uint32_t c_FieldRange = UINT32_MAX;
    uint32_t highest = c_FieldRange;
};

namespace LocalKeys {

constexpr int c_RowCount = 155;
constexpr int c_HighestId = 154;

// Every row, in written order.
std::span<const LocalKey> rows();
// The same names and ids as an XmlTag table, ended by {"", 0}.
const XmlTag* tagTable();
// The first row with that id; null for ids outside the table.
const LocalKey* byId(int id);

// The visitor of a row's field: one callable per field type.
template <class... F> struct Overloaded : F... {
    using F::operator()...;
};
// Spelled out: clang before 17 does not deduce an aggregate's arguments.
template <class... F> Overloaded(F...) -> Overloaded<F...>;

// Writes every default of the table into the record; the page passcodes get
// pagePass, the remaining fields stay as they are.
void applyDefaults(LocalRecord& record, const GfString& pagePass);

} // namespace LocalKeys
