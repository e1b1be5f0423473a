#include "bluetooth/BtScanElementTypeStruct.h"

const BtScanElementTypeStruct& BtScanElementTypeStruct::blank()
{
    static const BtScanElementTypeStruct record { GfString("blank"), GfString("blank"), 0, 0, Audio };
    return record;
}
