// The i.MX board information. The kernel describes the board under
// "/proc/qel_board_id": "name" (one word, looked up in IMXBoardTable for the
// board type), "hwid" (the hardware id, hexadecimal) and, per object index
// 0 to 20, "0/<index>/desc" (firmware id in hexadecimal, a short name, then a
// description that becomes the name of the object's record). The records take
// their versions from "/proc/version", "/.version", "/opt/.version" (or
// "/etc/issue"), "/proc/qel_uboot", the non-volatile "serial_no", the platform's
// identity string and the video expansion box.
//
// The board files are read at construction and again once the name, looked at
// whenever the board type is still unknown, names a known board; a lock keeps
// that apart from readers on other threads.
#pragma once

#include "base/GfString.h"
#include "phal/PHALInfo.h"

#include <cstdint>
#include <optional>

class IMXInfo : public PHALInfo {
public:
    static constexpr int c_objectCount = 21;
    static constexpr int c_extraCount = 17;
    static constexpr const char* c_firmwareVersion = "v2.108.49";

    explicit IMXInfo(PHAL* owner);
    ~IMXInfo() override;

    int getExtraEntryCount() override { return c_extraCount; }
    int getEntryCount() override { return c_objectCount; }
    int getDefaultObjectId() override { return 0; }
    int getObjectIdOf(int board, int index) override;
    int getParentIdOf(int index) override;
    int getHardwareIdOf(int board, int index) override;
    // Reads the board files again while the type is unknown (17).
    int getBoardType() override;
    int getBoardTypeValue() override;
    int getDefaultFirmwareId() override { return 0; }
    int getFirmwareIdOf(int board, int index) override;
    const char* getDescriptionOf(int board, int index) override;
    const char* getFirmwareVersion() override { return c_firmwareVersion; }
    const char* getPlaceholderModelName() override { return "QEL??? "; }
    void fillBootLoaderEntry() override;
    void fillTouchEntry() override { }
    void fillIdentityEntry() override;
    void fillExpansionEntry() override;

    // The board name the kernel reported; empty before it could be read.
    GfString getBoardName();

private:
    struct BoardObject {
        uint8_t objectId = 0;
        uint8_t parentId = 0;
        uint16_t firmwareId = 0xFFFF;
        uint16_t hardwareId = 0;
        std::optional<GfString> shortName;
        std::optional<GfString> description;
    };

    void readBoardFiles();
    const BoardObject* object(int index) const;

    int m_boardType;
    BoardObject m_objects[c_objectCount];
    GfString m_boardName;
};
