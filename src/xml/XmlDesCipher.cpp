#include "xml/XmlDesCipher.h"

#include "base/Des.h"

void XmlDesCipher::decryptBlocks(const unsigned char (&key)[c_KeySize], unsigned char* data, int size)
{
    DesSchedule schedule;
    desSetKey(schedule, key, c_DesDecrypt);
    for (int at = 0; at + 8 <= size; at += 8)
        desCryptBlock(schedule, data + at, data + at);
}
