// The readers log every malformed input they meet, which is every other input
// here: the xml category is silenced so the fuzzer spends its time reading.
#pragma once

#include "base/Logger.h"

inline int fuzzQuietXmlLog()
{
    kvLogSetLevel(Logger::Instance()->categoryLogger(LogCat::Xml), 0);
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzzQuietXmlLog();
}
