#include "kv/KvCLIPrinter.h"

int KvCLIPrinter::read(char*, int)
{
    return -2;
}

int KvCLIPrinter::reserved()
{
    return -1;
}
